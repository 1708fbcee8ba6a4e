/*
 * Compares a frame's pitch with the played MIDI note, takes interpolated percentiles, and reads
 * the calling thread's CPU time.
 */
#include "bench/pitch/Scores.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "tuner/NoteNames.h"

namespace tavro::bench {

TVerdict JudgeNote(std::optional<double> hz, int note) {
  if (!hz) return TVerdict::NoPitch;
  const int named = NearestNote(*hz);
  if (named == note) return TVerdict::Right;
  // Catches differences that are multiples of 12 in either direction, such as 52 against 40. A
  // difference of 11 or 13 falls through to Other.
  if ((named - note) % 12 == 0) return TVerdict::Octave;
  if (std::abs(named - note) == 1) return TVerdict::Semitone;
  return TVerdict::Other;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  // Rank on 0..n-1. With 5 values and p 90 the position is 3.6, which lies 60% of the way from the
  // 4th to the 5th sorted value.
  const double position = p / 100.0 * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(values.size() - 1, below + 1);
  const double fraction = position - static_cast<double>(below);
  // An infinite upper neighbour is returned whole, unless the position sits exactly on a finite
  // lower value. This avoids inf - inf giving NaN.
  if (std::isinf(values[above])) return fraction > 0.0 || std::isinf(values[below]) ? values[above] : values[below];
  return values[below] + fraction * (values[above] - values[below]);
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

}  // namespace tavro::bench
