// The chord reference: the chord list in ComboBox1, filled once at start-up
// from "Chordlst.dat", and the chord choice, which reads the chord's frets
// from "Chord.dat" into Current and marks them on the fretboard.
//
// On failure (docs/decisions.md): "Chord.dat" with LF line ends reads like
// CR LF; a list item with no line in "Chord.dat" shows "File chord.dat has
// no line for this chord." and marks nothing; a malformed number ends the
// handler with "Invalid numeric input" before anything changes; an
// unreadable "Chordlst.dat" shows its message, leaves the list empty and
// start-up goes on.
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>

#include "app/MainUnit.h"
#include "chords/ChordFile.h"
#include "chords/ChordList.h"
#include "chords/FretUnit.h"
#include "base/TextReader.h"

namespace {

constexpr const char* kChordListFile = "Chordlst.dat";
constexpr const char* kChordFile = "Chord.dat";
constexpr const char* kListMissing = "Chordlst.dat not present.  Chord database will not work.";
constexpr const char* kListUnreadable = "Chordlst.dat cannot be read.  Chord database will not work.";
constexpr const char* kChordFileMissing = "File chord.dat not found.";
constexpr const char* kNoChordLine = "File chord.dat has no line for this chord.";

// The box's selection index as the chord choice sees it: the selected item,
// or -1 when no item is selected. Typing into the edit field leaves no item
// selected, but Qt keeps the last current index while the text is edited,
// so an index whose item text differs from the edit text counts as -1.
int SelectedChordIndex(const QComboBox& box) {
  const int index = box.currentIndex();
  if (index < 0) return -1;
  if (box.isEditable() && box.currentText() != box.itemText(index)) return -1;
  return index;
}

}  // namespace

void TMain::LoadChordList() {
  const tavro::TChordList list = tavro::ReadChordListFile(kChordListFile);
  if (list.Status == tavro::TChordListStatus::Missing) {
    ShowError(kListMissing);
    return;
  }
  QStringList items;
  items.reserve(static_cast<qsizetype>(list.Items.size()));
  for (const std::string& item : list.Items)  // 8-bit text
    items.append(QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())));

  // Filling the box selects nothing and is no change of the box: the edit
  // field keeps its text ("Chord List") and ComboBox1Change does not run.
  {
    const QSignalBlocker quiet(ComboBox1);
    const QString text = ComboBox1->currentText();
    ComboBox1->clear();
    ComboBox1->addItems(items);
    ComboBox1->setCurrentIndex(-1);
    if (ComboBox1->isEditable()) ComboBox1->setEditText(text);
  }
  if (list.Status == tavro::TChordListStatus::Unreadable) ShowError(kListUnreadable);
}

void TMain::ComboBox1Change() {
  if (Recording) {
    Sample->setText("&Sample");
    StopSampling();
  }

  tavro::TChordLine line;
  {
    std::optional<tavro::TTextReader> file = tavro::TTextReader::Open(kChordFile);
    if (!file) {
      ShowError(kChordFileMissing);
      return;
    }
    line = tavro::ReadChordLine(*file, SelectedChordIndex(*ComboBox1));
  }  // the file is closed here

  switch (line.Status) {
    case tavro::TChordLineStatus::NoLine:
      ShowError(kNoChordLine);
      return;
    case tavro::TChordLineStatus::InvalidNumber:
      // Shown by the application's default error box.
      throw tavro::EInOutError(line.ErrorLine, line.PartialValue);
    case tavro::TChordLineStatus::Ok:
      break;
  }
  tavro::ApplyChordFrets(line, Current);

  if (Fretboard) {
    Fretboard->show();
    Fretboard->raise();
    Fretboard->activateWindow();
  }
  MarkFingering();
}
