#pragma once
#include <cstdint>

namespace tavro {

// One row of the note table and, at the same time, the fingering drawn on the
// fretboard. A plain value, copied whole.
//
// Fret values: 0 is the open string, 1..21 the frets of the drawn neck, 99 means
// "no mark on this string". The frets are declared from string 6 (bottom line,
// low E) to string 1 (top line, high E), but every file and text that carries
// them lists Fret1 first and Fret6 last.
struct TNoteEntry {
  std::int32_t Key = 0;     // spectrum bin the row belongs to (bin k = k * 11025/2048 Hz)
  char Letter = 0;          // note letter as the table gives it
  char Accidental = 0;      // '#' for a sharp note; anything else is natural
  std::int32_t Octave = 0;  // octave number written after the note's name
  std::int32_t Fret6 = 0;   // string 6, bottom line (label "E")
  std::int32_t Fret5 = 0;   // string 5 (label "A")
  std::int32_t Fret4 = 0;   // string 4 (label "D")
  std::int32_t Fret3 = 0;   // string 3 (label "G")
  std::int32_t Fret2 = 0;   // string 2 (label "B")
  std::int32_t Fret1 = 0;   // string 1, top line (label "E")

  bool operator==(const TNoteEntry&) const = default;
};

// The fret value that leaves a string unmarked.
inline constexpr std::int32_t kNoFret = 99;

}  // namespace tavro

// The note record's own name, as the forms use it.
using tavro::TNoteEntry;
