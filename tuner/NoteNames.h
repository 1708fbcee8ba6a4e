#pragma once
// Equal-tempered notes against a reference A4: the nearest note to a
// frequency, its name as the note box writes it ("A4", "F#3"; C4 is middle C)
// and the deviation in cents. Used by the tuner's estimator callers (the
// Tuner window, tavro-scan --pitch), by the tunings and by the benchmarks.
// Core: no Qt.
#include <string>

namespace tavro {

inline constexpr double kDefaultA4Hz = 440.0;
inline constexpr double kLowestA4Hz = 400.0;   // the reference pitch a user may set, Hz
inline constexpr double kHighestA4Hz = 480.0;
inline constexpr double kA4StepHz = 0.1;      // the step the reference is set and stored in, Hz

// Notes are MIDI numbers: 69 is A4, 60 is C4 (middle C), 0 is C-1.

// Frequency of note in Hz for the reference a4Hz (> 0).
double NoteHz(int note, double a4Hz = kDefaultA4Hz);

// The nearest equal-tempered note to hz (> 0) for the reference a4Hz (> 0);
// an exact quarter tone goes to the upper note.
int NearestNote(double hz, double a4Hz = kDefaultA4Hz);

// Signed distance from referenceHz to hz in cents (1200 log2(hz/referenceHz)).
// Both > 0.
double CentsBetween(double hz, double referenceHz);

// How the five notes between the letters are written: D# or E♭.
enum class TSpelling { Sharps, Flats };

// Letter, "#" for a sharp (or "♭", U+266D in UTF-8, for a flat with
// TSpelling::Flats), then the octave: "A4", "F#3", "E♭2", "C-1". Any note.
std::string NoteName(int note, TSpelling spelling = TSpelling::Sharps);

// The note named by name as NoteName writes it with sharps, or -1 when name
// is not such a name (a flat, a lower-case letter, a missing octave,
// trailing characters).
int NoteFromName(const std::string& name);

// One reading: the nearest note and how far hz lies from it.
struct TNoteReading {
  int Note = 69;
  double Cents = 0.0;  // -50..+50
};
TNoteReading ReadNote(double hz, double a4Hz = kDefaultA4Hz);

}  // namespace tavro
