#pragma once
// The notes a 21-fret guitar in standard tuning plays within the analysis's
// scanned range, as equal-tempered tones (A4 = 440 Hz). Used by the note
// table generator (tools/tavro-make-notes-table) and by the tests that check the
// shipped table against our own analysis. Core: no Qt.
#include <array>
#include <cstdint>

#include "sampler/BufferAnalysis.h"
#include "sampler/NoteEntry.h"

namespace tavro {

// Notes as MIDI numbers (60 = C4, 69 = A4).
inline constexpr int kLowestGuitarNote = 40;   // E2, the open low E string
inline constexpr int kHighestGuitarNote = 85;  // C#6, fret 21 of the high E string
inline constexpr int kGuitarFrets = 21;
// Open strings, string 1 (top line, high E) first.
inline constexpr std::array<int, 6> kOpenStrings = {64, 59, 55, 50, 45, 40};

// Equal-tempered frequency of note in Hz, A4 = 440 Hz.
double EqualTemperedHz(int note);

// Letter, Accidental ('#' or a blank for a natural note) and Octave
// (scientific pitch: C4 is middle C) of note, with the frets of its
// lowest-fret position (the highest string that reaches it; 99 on the other
// strings; strings beyond fret 21 do not count). Key is 0: the table decides
// it. note: kLowestGuitarNote..kHighestGuitarNote.
TNoteEntry GuitarNote(int note);

// One capture buffer of a pure tone: 128 + amplitude * cos(2 pi hz n / 11025
// + phase), rounded half to even, clamped to 0..255. amplitude 0..127 for
// an unclipped tone.
std::array<std::uint8_t, kSamplesPerBuffer> ToneBuffer(double hz, double amplitude, double phase = 0.0);

}  // namespace tavro
