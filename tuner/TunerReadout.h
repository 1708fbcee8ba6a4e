#pragma once
// What the Tuner window shows for one reading: the note heard, its
// frequency, the target (the nearest note for "Chromatic", else the string
// being tuned) and the cents against that target, and whether that lies in
// the in-tune zone. Also the smoothing of the estimator's frames into
// readings. Used by the Tuner window and its tests. Core: no Qt.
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

struct TTunerReadout {
  double Hz = 0.0;                    // the fundamental, Hz (> 0)
  int Heard = 69;                     // the nearest note to Hz (MIDI number)
  int Target = 69;                    // the note tuned to: Heard, or the string's
  std::optional<std::size_t> String;  // the string being tuned (index, lowest first), if the tuning has strings
  double Cents = 0.0;                 // Hz against Target, signed; beyond +-50 when far off a string
  bool InTune = false;                // |Cents| <= the zone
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
