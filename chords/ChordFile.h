#pragma once
// The chord file "Chord.dat": line n holds the fingering of the chord list's
// item n (both counted from 0). Core: no Qt.
//
// A line: six whole numbers, the frets of string 1 (top line, high E) to
// string 6 (bottom line, low E), each followed by one separator character,
// then any text up to the line end (the chord's name in the files we ship).
// Fret values: 0 open string, 1..21 a fret, 99 string not played.
#include <array>
#include <cstdint>

#include "base/TextReader.h"
#include "sampler/NoteEntry.h"

namespace tavro {

enum class TChordLineStatus {
  Ok,             // Frets holds the six numbers of the line
  NoLine,         // the file ended before all six numbers of the line were read
  InvalidNumber,  // a number was not in the number syntax ("Invalid numeric input")
};

struct TChordLine {
  TChordLineStatus Status = TChordLineStatus::NoLine;
  // Fret1 first: Frets[0] is string 1, Frets[5] string 6. Meaningful only when
  // Status is Ok; otherwise all 0.
  std::array<std::int32_t, 6> Frets{};
  // InvalidNumber only: 1-based line on which the faulty number stood, and
  // the value of its valid part (what the run time would have stored).
  int ErrorLine = 0;
  std::int32_t PartialValue = 0;
};

// Reads the fingering for list index `index` from file, which is positioned
// at the start of the chord file: skips `index` lines (none for index <= 0;
// -1 is what the combo box gives when no item is selected), then reads six
// numbers with the text reader's rules, each followed by its one separator
// character. Line ends before a number are skipped like blanks, so a line
// with fewer than six numbers takes the rest from the following line(s).
// The rest of the line is not read. Called by TMain::ComboBox1Change.
TChordLine ReadChordLine(TTextReader& file, int index);

// Puts the six frets of a line read with status Ok into entry's Fret1..Fret6;
// Key, Letter, Accidental and Octave stay. Any other status changes nothing.
void ApplyChordFrets(const TChordLine& line, TNoteEntry& entry);

}  // namespace tavro
