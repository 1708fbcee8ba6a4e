#include "tuner/Decimator.h"

#include "tuner/Kaiser.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tavro {

namespace {

constexpr int kSpanEachSide = 16;  // output samples on each side of the centre
constexpr double kCutoff = 0.8;     // of the output's Nyquist frequency
// Without decimation the input comes at a low rate already, often from a
// capture or a synthesis without a good anti-alias filter, whose harmonics
// above the Nyquist frequency fold back near it as inharmonic partials:
// the search keeps the lower part of the band, where the folded partials of
// the few harmonics just above the Nyquist frequency do not land.
constexpr double kUndecimatedCutoff = 0.65;
constexpr double kKaiserBeta = 8.0;  // about 80 dB of stop band

}  // namespace

TDecimator::TDecimator(int factor) : factor_(factor) {
  if (factor < 1 || factor > 16) throw std::invalid_argument("decimation factor out of range");
  // A Kaiser-windowed sinc whose stop band starts below the output's
  // Nyquist frequency: what folds back would be inharmonic, and the search
  // measures periodicity.
  halfLength_ = kSpanEachSide * factor;
  const double cutoff = (factor == 1 ? kUndecimatedCutoff : kCutoff) / factor;  // in cycles per input sample, times 2
  taps_.resize(static_cast<std::size_t>(2 * halfLength_ + 1));
  double sum = 0.0;
  for (int i = -halfLength_; i <= halfLength_; ++i) {
    const double x = std::numbers::pi * cutoff * i;
    const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
    const double window = KaiserWindow(static_cast<double>(i) / (halfLength_ + 1), kKaiserBeta);
    const double tap = sinc * window;
    taps_[static_cast<std::size_t>(i + halfLength_)] = static_cast<float>(tap);
    sum += tap;
  }
  for (float& tap : taps_) tap = static_cast<float>(tap / sum);
}

float TDecimator::At(std::span<const float> input, std::size_t centre) const {
  const float* x = input.data() + centre - static_cast<std::size_t>(halfLength_);
  float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const std::size_t n = taps_.size();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (std::size_t j = 0; j < 4; ++j) acc[j] += taps_[i + j] * x[i + j];
  for (; i < n; ++i) acc[0] += taps_[i] * x[i];
  return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

}  // namespace tavro
