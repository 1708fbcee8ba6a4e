#pragma once
// What the Tuner window shows for one reading: the note heard, its
// frequency, the target (the nearest note for "Chromatic", else the string
// being tuned) and the cents against that target, and whether that lies in
// the in-tune zone. Also the smoothing of the estimator's frames into
// readings. Used by the Tuner window and its tests. Core: no Qt.
//
// A note far from every string: with a tuning chosen, a note more than
// kFarFromStringCents (a semitone and a half) from every string's target is
// no string being brought to pitch (it lies two semitones or more from
// each, or between two strings a fourth apart): it reads as the chromatic
// tuner reads it, the nearest note and its own cents, with no string
// highlighted and never "In tune" (the zone marks a string's target).
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "tuner/Tunings.h"

namespace tavro {

inline constexpr double kDefaultInTuneCents = 3.0;  // the in-tune zone's half width, cents
inline constexpr double kLeastInTuneCents = 0.5;
inline constexpr double kMostInTuneCents = 25.0;
inline constexpr double kInTuneStepCents = 0.5;  // the step the zone is set and stored in, cents
inline constexpr double kFarFromStringCents = 150.0;

struct TTunerReadout {
  double Hz = 0.0;                    // the fundamental, Hz (> 0)
  int Heard = 69;                     // the nearest note to Hz (MIDI number)
  int Target = 69;                    // the note tuned to: Heard, or the string's
  std::optional<std::size_t> String;  // the string being tuned (index, lowest first); none for "Chromatic"
                                      // and for a note far from every string
  double Cents = 0.0;                 // Hz against Target, signed; up to +-kFarFromStringCents off a string
  bool InTune = false;                // |Cents| <= the zone (never for a note far from every string)
  TSpelling Spelling = TSpelling::Sharps;  // how the tuning names notes (for Heard, Target and its strings)
};

// The readout for hz (> 0) against the reference a4Hz, with tuning and an
// in-tune zone of +-zoneCents.
TTunerReadout ReadTuner(double hz, double a4Hz, const TTuning& tuning, double zoneCents);

// The readings shown: the median of the last few pitched frames (steady
// numbers on a steady tone), cleared after a while without pitch.
class TTunerSmoother {
 public:
  static constexpr std::size_t kFrames = 5;     // frames in the median
  static constexpr double kHoldSeconds = 0.8;   // a reading stays this long after the pitch ends

  // One estimator frame at time seconds (increasing): hz, or nothing.
  // Returns the frequency to show, or nothing (no reading).
  std::optional<double> Add(double seconds, std::optional<double> hz);
  void Reset();

 private:
  std::deque<double> recent_;
  double lastPitchSeconds_ = -1e9;
};

}  // namespace tavro
