// The note display, level meter and sampled-notes log: thin
// handlers over the rules of sampler/NoteText.h.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFile>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>
#include <stdexcept>

#include "app/MainUnit.h"
#include "base/FileSave.h"
#include "platform/Gauge.h"
#include "sampler/NoteText.h"

namespace {
QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

void ShowLevel() {
  if (const auto colour = tavro::LevelColour(Main->Level)) {
    Main->Gauge1->SetForeColor(QColor(colour->Red, colour->Green, colour->Blue));
  }
  // The gauge clamps to its range 0..100, so 100 to 128 show a full bar.
  Main->Gauge1->SetProgress(static_cast<int>(std::min<std::uint32_t>(Main->Level, 0x7fffffff)));
}

void ShowNote() {
  const std::string text = tavro::NoteText(Main->Current);  // 8-bit text
  const QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  // A held note repeats its text buffer after buffer; the box is laid out
  // again only when the text changes.
  if (Main->NoteBox->text() != shown) Main->NoteBox->setText(shown);
}

void TMain::WriteBClick() {
  const tavro::TWriteToggle next = tavro::ToggleWriting(WriteB->text().toStdString());
  WriteB->setText(ToQString(next.Caption));
  Writing = next.Writing;
}

void TMain::ClearTab() { Memo1->setPlainText(ToQString(tavro::kNotesHeader)); }

// Saves the list's whole text, each line ended by CR LF, through
// tavro::SaveFileBytes (base/FileSave.h): a failed save leaves an existing
// file of that name as it was, and a FIFO or device never blocks. A failure
// raises "Cannot create file <name>.  <the system's reason>", which the
// application's default error box shows.
void TMain::Button2Click() {
  if (!services_.FileDialogs) return;
  const std::optional<QString> chosen = services_.FileDialogs->RunSave(SaveDialog1);
  if (!chosen) return;
  SaveDialog1.FileName = *chosen;
  const std::string bytes = tavro::NotesFileBytes(Memo1->document()->toRawText().toStdU16String());
  const tavro::TSaveOutcome saved = tavro::SaveFileBytes(QFile::encodeName(*chosen).toStdString(), bytes);
  if (!saved.Ok) throw std::runtime_error("Cannot create file " + chosen->toStdString() + ".  " + saved.Reason);
}
