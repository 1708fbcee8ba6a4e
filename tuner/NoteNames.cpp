/*
 * Converts between frequencies, MIDI note numbers and note names in equal temperament around a
 * reference A4. NoteHz and NearestNote are inverse exp2/log2 maps, and ReadNote combines them: it
 * takes the nearest note, then measures cents from that note's own frequency. NoteName and
 * NoteFromName map numbers to letter-and-octave strings and back.
 */
#include "tuner/NoteNames.h"

#include <array>
#include <cmath>

namespace tavro {

namespace {

constexpr int kA4 = 69;
constexpr std::array<const char*, 12> kPitchClasses = {"C",  "C#", "D",  "D#", "E",  "F",
                                                       "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<const char*, 12> kFlatPitchClasses = {"C",        "D\u266D", "D",        "E\u266D",
                                                           "E",        "F",        "G\u266D", "G",
                                                           "A\u266D", "A",        "B\u266D", "B"};

// Rounds toward negative infinity, where plain division truncates toward zero: FloorDiv(-1, 12) is
// -1, not 0. So note -1 gets octave -2 and pitch class 11, giving "B-2".
int FloorDiv(int a, int b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

double NoteHz(int note, double a4Hz) { return a4Hz * std::exp2((note - kA4) / 12.0); }

int NearestNote(double hz, double a4Hz) {
  // floor(x + 0.5) rounds halves upward: a frequency exactly a quarter tone above A4 gives x =
  // 0.5, floor(1.0) = 1, so note 70.
  return kA4 + static_cast<int>(std::floor(12.0 * std::log2(hz / a4Hz) + 0.5));
}

double CentsBetween(double hz, double referenceHz) { return 1200.0 * std::log2(hz / referenceHz); }

std::string NoteName(int note, TSpelling spelling) {
  const int octave = FloorDiv(note, 12) - 1;
  const auto pitchClass = static_cast<std::size_t>(note - 12 * (octave + 1));
  const char* letter = spelling == TSpelling::Flats ? kFlatPitchClasses[pitchClass] : kPitchClasses[pitchClass];
  return std::string(letter) + std::to_string(octave);
}

int NoteFromName(const std::string& name) {
  // Scanning downward tries "C#" (1) before "C" (0) and "F#" before "F", so "C#4" is not read as C
  // with the rest "#4".
  for (int pitchClass = 11; pitchClass >= 0; --pitchClass) {
    const std::string prefix = kPitchClasses[static_cast<std::size_t>(pitchClass)];
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = name.substr(prefix.size());
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative) rest.erase(0, 1);
    if (rest.empty() || rest.size() > 2) return -1;
    int octave = 0;
    for (const char c : rest) {
      if (c < '0' || c > '9') return -1;
      octave = octave * 10 + (c - '0');
    }
    if (negative) octave = -octave;
    // "A4" gives 12 * 5 + 9 = 69. "C-1" gives 12 * 0 + 0 = 0.
    return 12 * (octave + 1) + pitchClass;
  }
  return -1;
}

TNoteReading ReadNote(double hz, double a4Hz) {
  TNoteReading reading;
  reading.Note = NearestNote(hz, a4Hz);
  reading.Cents = CentsBetween(hz, NoteHz(reading.Note, a4Hz));
  return reading;
}

}  // namespace tavro
