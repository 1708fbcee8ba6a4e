#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/MainUnit.h"
#include "platform/MessageDialog.h"
#include "base/TextReader.h"
#include "sampler/NoteTable.h"

bool TMain::AnalyseBuffer(std::span<const std::uint8_t, tavro::kSamplesPerBuffer> buffer) {
  const tavro::TAnalysis a = tavro::AnalyseSamples(buffer, FFT1);
  Level = a.Level;
  PeakBin = a.PeakBin;
  return a.Loud;
}

namespace {

void Warn(const QString& text) {
  if (IMessageDialog* dialogs = Main->Services().Dialogs) dialogs->ShowMessage(text, TMsgDlgType::mtWarning);
}

// Adds line as the list's last line. When the text ends in a line break
// (the user typed one), its last line is empty and the note goes there, so
// no empty line comes before it.
void AddLastLine(QPlainTextEdit& list, const QString& line) {
  QTextDocument* text = list.document();
  if (!text->isEmpty() && text->lastBlock().text().isEmpty()) {
    QTextCursor(text->lastBlock()).insertText(line);
  } else {
    list.appendPlainText(line);
  }
}

}  // namespace

// Looks Main->PeakBin up in "Notes.dat" (current directory), read afresh for
// every call so that edits to the table count at the next note. The file is
// closed before any message is shown: the dialog runs a modal loop. A table
// that cannot be used sets NoteTableFailed before the warning, so that a
// capture run started from within the dialog's loop starts afresh.
void FindNote() {
  tavro::TNoteLookup found;
  {
    std::optional<tavro::TTextReader> table = tavro::TTextReader::Open("Notes.dat");
    if (!table) {
      Main->NoteTableFailed = true;
      Warn(QStringLiteral("The file notes.dat not found.  Note sampling not available"));
      return;
    }
    found = tavro::LookupNote(*table, Main->PeakBin);
  }
  if (!found.Row) {
    // Current and the list stay as they were; the caller goes on.
    Main->NoteTableFailed = true;
    Warn(QStringLiteral("The file notes.dat has a faulty row at line %1.  Note sampling not available")
             .arg(found.FaultyLine));
    return;
  }
  Main->Current = *found.Row;
  if (Main->Writing && Main->Memo1) {
    const std::string line = tavro::NoteLogLine(Main->Current);
    AddLastLine(*Main->Memo1, QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
  }
}
