/*
 * Derives a MIDI note's name, octave and lowest-fret guitar position, and builds 8-bit pure-tone
 * capture buffers at the capture rate for table generation and tests.
 */
#include "synth/GuitarNotes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavro {

double EqualTemperedHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

TNoteEntry GuitarNote(int note) {
  static constexpr char kLetters[] = "CCDDEFFGGAAB";
  static constexpr char kSharps[] = " # #  # # # ";
  // The double modulo keeps the index in 0..11: note 61 gives 1, that is 'C' '#', octave (61 - 1)
  // / 12 - 1 = 4.
  const int inOctave = ((note % 12) + 12) % 12;
  TNoteEntry e;
  e.Letter = kLetters[inOctave];
  e.Accidental = kSharps[inOctave];
  e.Octave = (note - inOctave) / 12 - 1;
  std::array<std::int32_t, 6> frets;
  frets.fill(kNoFret);
  // The higher the open string, the lower the fret: the first string (from the
  // top) that reaches the note within the neck gives the lowest-fret position.
  for (std::size_t s = 0; s < kOpenStrings.size(); ++s) {
    // Note 52 gives -12, -7 and -3 on strings 1 to 3, then fret 2 on string 4, so only frets[3] is
    // set.
    const int fret = note - kOpenStrings[s];
    if (fret >= 0 && fret <= kGuitarFrets) {
      frets[s] = fret;
      break;
    }
  }
  e.Fret1 = frets[0];
  e.Fret2 = frets[1];
  e.Fret3 = frets[2];
  e.Fret4 = frets[3];
  e.Fret5 = frets[4];
  e.Fret6 = frets[5];
  return e;
}

std::array<std::uint8_t, kSamplesPerBuffer> ToneBuffer(double hz, double amplitude, double phase) {
  std::array<std::uint8_t, kSamplesPerBuffer> s{};
  for (std::size_t n = 0; n < s.size(); ++n) {
    const long double v = 128.0L + amplitude * std::cos(2.0L * std::numbers::pi_v<long double> * hz *
                                                             static_cast<long double>(n) / static_cast<long double>(kCaptureRate) +
                                                         phase);
    // Clamping after rounding makes an amplitude over 127 saturate at 0 or 255 instead of
    // wrapping.
    s[n] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(RoundHalfEven(v), 0, 255));
  }
  return s;
}

}  // namespace tavro
