#include "tuner/PartialPhase.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace tavro {

namespace {

// The 4-term Blackman-Harris window (side lobes 92 dB down).
constexpr double kA0 = 0.35875, kA1 = 0.48829, kA2 = 0.14128, kA3 = 0.01168;
// The phasor is set afresh from cos and sin every this many samples, so the
// rounding of the rotation never builds up.
constexpr int kExactEvery = 64;
// Measure's steps: at most this many, until a step moves less than this
// many bins.
constexpr int kMostSteps = 5;
constexpr double kSettledBins = 0.05;

}  // namespace

TPartialPhase::TPartialPhase(int length) {
  if (length < 16) throw std::invalid_argument("partial window too short");
  window_.resize(static_cast<std::size_t>(length));
  for (int n = 0; n < length; ++n) {
    const double x = 2.0 * std::numbers::pi * n / (length - 1);
    const double w = kA0 - kA1 * std::cos(x) + kA2 * std::cos(2.0 * x) - kA3 * std::cos(3.0 * x);
    window_[static_cast<std::size_t>(n)] = w;
    windowSum_ += w;
  }
}

TPartialPhase::TPartial TPartialPhase::MeasureAt(std::span<const float> frame, double frequency) const {
  const int length = Length();
  const double omega = 2.0 * std::numbers::pi * frequency;
  const std::complex<double> step = std::polar(1.0, -omega);
  // s1 = sum over n < length of w[n] z[n]; s2 = sum over 1 <= n <= length of
  // w[n - 1] z[n], with z[n] = x[n] e^(-j omega n); S2 = e^(j omega) s2.
  std::complex<double> s1 = 0.0, s2 = 0.0;
  std::complex<double> phasor = 1.0;
  for (int n = 0; n <= length; ++n) {
    if (n % kExactEvery == 0) phasor = std::polar(1.0, -omega * n);
    const std::complex<double> z = static_cast<double>(frame[static_cast<std::size_t>(n)]) * phasor;
    if (n < length) s1 += window_[static_cast<std::size_t>(n)] * z;
    if (n > 0) s2 += window_[static_cast<std::size_t>(n - 1)] * z;
    phasor *= step;
  }
  TPartial partial;
  const double advance = std::arg(s2 * std::conj(s1));  // radians beyond omega
  partial.Frequency = frequency + advance / (2.0 * std::numbers::pi);
  const double amplitude = std::abs(s1) / windowSum_;  // half the amplitude of a real partial
  partial.Power = 2.0 * amplitude * amplitude;
  return partial;
}

TPartialPhase::TPartial TPartialPhase::Measure(std::span<const float> frame, double frequency, double reach) const {
  if (frame.size() < window_.size() + 1) throw std::invalid_argument("frame too short");
  if (reach <= 0.0) reach = kMainLobeBins / Length();
  // Measured again where the last measurement points, until it points
  // where it was taken: in the main lobe one step is enough, from a side
  // lobe (a partial missed by a few bins) a few.
  double at = frequency;
  TPartial partial = MeasureAt(frame, at);
  for (int step = 1; step < kMostSteps; ++step) {
    const double next = partial.Frequency;
    if (!(std::abs(next - frequency) < reach) || next <= 0.0 || next >= 0.5) break;
    const bool settled = std::abs(next - at) < kSettledBins / Length();
    partial = MeasureAt(frame, next);
    at = next;
    if (settled) break;
  }
  return partial;
}

}  // namespace tavro
