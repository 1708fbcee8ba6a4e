#pragma once
// The fine period at the input's own rate: the difference function
//   d(tau) = sum over the window of (x[t] - x(t + tau))^2
// is zero at the exact period of a periodic signal for any window, so its
// minimum, searched at fractional lags on a band-limited interpolation of
// the signal (a Kaiser-windowed sinc), gives the period to a small fraction
// of a sample also for waves rich in harmonics, where a parabola through the
// integer lags is biased by several cents.
//
// Core: no Qt. Used by TPitchEstimator after the coarse search.
#include <array>
#include <span>
#include <vector>

namespace tavro {

class TPeriodRefine {
 public:
  static constexpr int kHalfTaps = 12;  // interpolation taps on each side

  struct TResult {
    double Lag = 0.0;         // samples, fractional
    double Difference = 0.0;  // d at Lag
  };

  // The refined period in samples of span, searched within +-radius samples
  // of lag (> 2). The window starts at span[start] and holds window samples;
  // span must hold start + window + lag + radius + kHalfTaps + 1 samples and
  // kHalfTaps samples before start + lag - radius. measure: also compute d
  // at the refined lag (TResult::Difference; 0 otherwise).
  TResult Refine(std::span<const float> span, std::size_t start, std::size_t window, double lag, int radius,
                 bool measure = false);

  // d(tau) at a fractional lag, for tests: same arguments as Refine.
  double Difference(std::span<const float> span, std::size_t start, std::size_t window, double lag);

 private:
  double IntegerDifference(std::span<const float> span, std::size_t start, std::size_t window, int lag) const;

  std::vector<float> shifted_;
};

}  // namespace tavro
