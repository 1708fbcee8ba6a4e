/*
 * Computes a Hann-windowed, zero-padded magnitude spectrum with one FFTW real-to-complex plan,
 * kept between calls and rebuilt only when the padded size changes. Analyse fills the magnitudes,
 * bin spacing and resolution, which the accessors return until the next Analyse. PeakNear reads
 * interpolated peaks from any magnitude vector, including masked copies. HannKernel gives a peak's
 * spread, used when subtracting it. Plan creation and destruction hold FftwPlanLock, while
 * execution runs without it.
 */
#include "tuner/StrumSpectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

#include "tuner/FftwPlanLock.h"

namespace tavro {

namespace {

constexpr std::size_t kPadding = 4;             // at least this many padded bins per bin of the stretch
constexpr std::size_t kLargestSize = 1u << 19;  // about 5 s at 96 kHz, padded

}  // namespace

TStrumSpectrum::~TStrumSpectrum() {
  if (plan_ != nullptr) {
    const std::lock_guard lock(FftwPlanLock());
    fftwf_destroy_plan(plan_);
  }
  fftwf_free(time_);
  fftwf_free(spectrum_);
}

void TStrumSpectrum::Plan(std::size_t size) {
  // Stretches of equal padded length reuse the plan and buffers.
  if (size == size_) return;
  const std::lock_guard lock(FftwPlanLock());
  if (plan_ != nullptr) fftwf_destroy_plan(plan_);
  fftwf_free(time_);
  fftwf_free(spectrum_);
  time_ = fftwf_alloc_real(size);
  spectrum_ = fftwf_alloc_complex(size / 2 + 1);
  if (time_ == nullptr || spectrum_ == nullptr) throw std::bad_alloc();
  // FFTW_ESTIMATE plans without trial runs, so planning is quick and leaves time_ untouched.
  plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(size), time_, spectrum_, FFTW_ESTIMATE);
  size_ = size;
}

void TStrumSpectrum::Analyse(std::span<const float> samples, double rate) {
  if (samples.size() < 64 || !(rate > 0.0)) throw std::invalid_argument("stretch too short");
  // Example: 3000 samples double from 64 up to 16384, the first size at least 12000.
  std::size_t size = 64;
  while (size < kPadding * samples.size() && size < kLargestSize) size *= 2;
  // A stretch longer than the size cap is cut to its first size samples.
  const std::size_t used = std::min(samples.size(), size);
  Plan(size);
  double windowSum = 0.0;
  // The window's cosine by a rotation per sample rather than a cosine each.
  const double step = 2.0 * std::numbers::pi / static_cast<double>(used);
  const std::complex<double> turn = std::polar(1.0, step);
  // Starting half a step in samples the window at i + 0.5, so it is symmetric and never exactly
  // zero at its ends.
  std::complex<double> at = std::polar(1.0, 0.5 * step);
  for (std::size_t i = 0; i < used; ++i) {
    const double w = 0.5 - 0.5 * at.real();
    time_[i] = static_cast<float>(w * samples[i]);
    windowSum += w;
    at *= turn;
  }
  std::fill(time_ + used, time_ + size, 0.0f);
  fftwf_execute(plan_);
  magnitude_.resize(size / 2 + 1);
  // A windowed sinusoid of amplitude A peaks at A * windowSum / 2, which this scale maps back to
  // A.
  const double scale = 2.0 / windowSum;
  for (std::size_t k = 0; k < magnitude_.size(); ++k)
    magnitude_[k] = static_cast<float>(
        scale * std::sqrt(static_cast<double>(spectrum_[k][0]) * spectrum_[k][0] + static_cast<double>(spectrum_[k][1]) * spectrum_[k][1]));
  binHz_ = rate / static_cast<double>(size);
  // Resolution uses the windowed length, so one resolution spans at least four padded bins unless
  // the size cap is reached.
  resolution_ = rate / static_cast<double>(used);
}

std::optional<TSpectralPeak> TStrumSpectrum::PeakNear(const std::vector<float>& m, double binHz, double hz,
                                                      double toleranceHz) {
  if (m.size() < 3) return std::nullopt;
  // The first and last bins are never candidates, so both neighbours of a peak exist.
  const auto last = static_cast<std::ptrdiff_t>(m.size()) - 2;
  const std::ptrdiff_t from = std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(std::ceil((hz - toleranceHz) / binHz)));
  const std::ptrdiff_t to = std::min<std::ptrdiff_t>(last, static_cast<std::ptrdiff_t>(std::floor((hz + toleranceHz) / binHz)));
  std::ptrdiff_t best = -1;
  for (std::ptrdiff_t k = from; k <= to; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Ties with a neighbour still count as a maximum; among equal candidates the lowest bin wins.
    if (m[i] > 0.0f && m[i - 1] >= 0.0f && m[i + 1] >= 0.0f && m[i] >= m[i - 1] && m[i] >= m[i + 1] &&
        (best < 0 || m[i] > m[static_cast<std::size_t>(best)]))
      best = k;
  }
  if (best < 0) return std::nullopt;
  const auto i = static_cast<std::size_t>(best);
  // The floor keeps the logarithm finite for zero bins.
  const double floor = 1e-30;
  const double l = std::log(std::max<double>(m[i - 1], floor)), c = std::log(std::max<double>(m[i], floor)),
               r = std::log(std::max<double>(m[i + 1], floor));
  const double curve = l - 2.0 * c + r;
  // The vertex of the parabola through the three logs. Example: l = -1, c = 0, r = -2 gives curve
  // -3, delta -1/6 and amplitude exp(1/24). A curve that is not concave keeps the bin centre.
  double delta = curve < 0.0 ? 0.5 * (l - r) / curve : 0.0;
  delta = std::clamp(delta, -0.5, 0.5);
  TSpectralPeak peak;
  peak.Hz = (static_cast<double>(best) + delta) * binHz;
  peak.Amplitude = std::exp(c - 0.25 * (l - r) * delta);
  return peak;
}

double TStrumSpectrum::HannKernel(double offset) {
  const double x = std::abs(offset);
  if (x >= 2.0) return 0.0;
  // At 0 and 1 the formula divides zero by zero, so the limits are returned directly.
  if (x < 1e-9) return 1.0;
  if (std::abs(x - 1.0) < 1e-9) return 0.5;
  const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  // Example: offset 0.5 gives 0.6366 / 0.75, about 0.849.
  return std::abs(sinc / (1.0 - x * x));
}

}  // namespace tavro
