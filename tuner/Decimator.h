#pragma once
// Integer-factor decimation for the pitch estimator's coarse search: a
// linear-phase windowed-sinc low-pass, evaluated only at the kept samples.
// The output sample for input index i*Factor is centred on that input sample
// (no delay), so lags and times map back by multiplying with Factor.
// Factor 1 keeps every sample but still low-passes, at 0.65 of the Nyquist
// frequency: at a low input rate that drops the partials that harmonics
// above the Nyquist frequency fold back near it (an input without an
// anti-alias filter), which are inharmonic and blur the periodicity.
// Core: no Qt. Used by TPitchEstimator.
#include <span>
#include <vector>

namespace tavro {

class TDecimator {
 public:
  // factor: 1 (low-pass only) .. 16.
  explicit TDecimator(int factor);

  int Factor() const { return factor_; }
  // Input samples needed on each side of the centre sample.
  int HalfLength() const { return halfLength_; }
  // One output sample centred on input[centre]; input must hold
  // HalfLength() samples before and after centre.
  float At(std::span<const float> input, std::size_t centre) const;

 private:
  int factor_;
  int halfLength_;
  std::vector<float> taps_;  // 2 * halfLength_ + 1, symmetric
};

}  // namespace tavro
