/*
 * Turns a frequency into what the tuner shows, and smooths the estimator's frames into the
 * frequency to show. TTunerSmoother returns the median of the recent pitched frames and holds it
 * through short gaps without pitch.
 */
#include "tuner/TunerReadout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavro {

TTunerReadout ReadTuner(double hz, double a4Hz, const TTuning& tuning, double zoneCents) {
  TTunerReadout r;
  r.Hz = hz;
  r.Heard = NearestNote(hz, a4Hz);
  r.Spelling = tuning.Spelling;
  r.String = StringBeingTuned(tuning, hz, a4Hz);
  // A reading more than 150 cents from the chosen string drops the string. The target then becomes
  // the heard note, with its own cents.
  const bool far =
      r.String && std::abs(CentsBetween(hz, NoteHz(tuning.Strings[*r.String], a4Hz))) > kFarFromStringCents;
  if (far) r.String.reset();
  r.Target = r.String ? tuning.Strings[*r.String] : r.Heard;
  r.Cents = CentsBetween(hz, NoteHz(r.Target, a4Hz));
  r.InTune = !far && std::abs(r.Cents) <= zoneCents;
  return r;
}

std::optional<double> TTunerSmoother::Add(double seconds, std::optional<double> hz) {
  if (hz) {
    // A jump of more than a semitone from the last frame starts afresh, so a
    // new note shows at once.
    if (!recent_.empty() && std::abs(1200.0 * std::log2(*hz / recent_.back())) > 100.0) recent_.clear();
    recent_.push_back(*hz);
    if (recent_.size() > kFrames) recent_.pop_front();
    lastPitchSeconds_ = seconds;
  } else if (seconds - lastPitchSeconds_ > kHoldSeconds) {
    recent_.clear();
  }
  if (recent_.empty()) return std::nullopt;
  std::vector<double> sorted(recent_.begin(), recent_.end());
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  // With an even count the two middle values are averaged: 440, 441, 442 and 443 give 441.5.
  return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

void TTunerSmoother::Reset() {
  recent_.clear();
  lastPitchSeconds_ = -1e9;
}

}  // namespace tavro
