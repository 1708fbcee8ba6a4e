#pragma once
// Band-limited test tones for the tuner's tests and benchmarks: a sum of
// harmonics up to just below the Nyquist frequency, so that a square or
// sawtooth wave has the harmonics of its name and no aliases. Header only,
// Qt-free. Used by tests/tuner and bench/pitch.
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tavro::testing {

enum class TWave { Sine, Square, Sawtooth };

inline const char* WaveName(TWave wave) {
  switch (wave) {
    case TWave::Sine: return "sine";
    case TWave::Square: return "square";
    case TWave::Sawtooth: return "sawtooth";
  }
  return "?";
}

// amplitudes[k - 1] is harmonic k's amplitude; harmonics at or above 0.48 of
// the rate are left out. Each harmonic starts at phase (k * phase).
inline std::vector<float> HarmonicTone(const std::vector<double>& amplitudes, double hz, double rate, double seconds,
                                       double phase = 0.0) {
  const auto count = static_cast<std::size_t>(std::llround(seconds * rate));
  std::vector<double> sum(count, 0.0);
  for (std::size_t k = 1; k <= amplitudes.size(); ++k) {
    const double a = amplitudes[k - 1];
    if (a == 0.0) continue;
    if (k * hz >= 0.48 * rate) break;
    const double step = 2.0 * std::numbers::pi * static_cast<double>(k) * hz / rate;
    // A rotating phasor, renormalised now and then, in place of sin() per sample.
    const std::complex<double> rotation = std::polar(1.0, step);
    std::complex<double> z = std::polar(1.0, static_cast<double>(k) * phase);
    for (std::size_t n = 0; n < count; ++n) {
      sum[n] += a * z.imag();
      z *= rotation;
      if ((n & 1023) == 1023) z /= std::abs(z);
    }
  }
  return std::vector<float>(sum.begin(), sum.end());
}

// A wave of peak amplitude about amplitude (0..1): sine; square (odd
// harmonics 1/k); sawtooth (all harmonics 1/k).
inline std::vector<float> WaveTone(TWave wave, double hz, double rate, double seconds, double amplitude,
                                   double phase = 0.0) {
  const auto harmonics = static_cast<std::size_t>(0.48 * rate / hz) + 1;
  std::vector<double> a(harmonics, 0.0);
  for (std::size_t k = 1; k <= harmonics; ++k) {
    if (wave == TWave::Sine && k > 1) break;
    if (wave == TWave::Square && k % 2 == 0) continue;
    a[k - 1] = (wave == TWave::Sine ? 1.0 : (wave == TWave::Square ? 4.0 : 2.0) / std::numbers::pi) * amplitude /
               static_cast<double>(k);
  }
  return HarmonicTone(a, hz, rate, seconds, phase);
}

// White noise, uniform in -amplitude..amplitude.
inline std::vector<float> WhiteNoise(double rate, double seconds, double amplitude, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> uniform(static_cast<float>(-amplitude), static_cast<float>(amplitude));
  std::vector<float> out(static_cast<std::size_t>(std::llround(seconds * rate)));
  for (float& x : out) x = uniform(generator);
  return out;
}

}  // namespace tavro::testing
