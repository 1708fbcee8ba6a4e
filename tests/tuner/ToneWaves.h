#pragma once
// Test tones for the tuner's tests and benchmarks. Header only, Qt-free.
// Used by tests/tuner and bench/pitch.
//  - Band-limited waves: a sum of harmonics up to just below the Nyquist
//    frequency, so that a square, sawtooth or pulse wave has the harmonics
//    of its name and no aliases.
//  - Naive waves: computed sample by sample from the exact phase, as a
//    plain digital oscillator does; every harmonic above the Nyquist
//    frequency folds back as a line that is not a harmonic of the tone.
//  - A stiff string: partial k at k f sqrt((1 + B k^2) / (1 + B)), so the
//    first partial is the tone's frequency and the upper ones run sharp.
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tavro::testing {

enum class TWave { Sine, Square, Sawtooth, Pulse, NaiveSquare, NaiveSawtooth, NaivePulse, StiffString };

inline const char* WaveName(TWave wave) {
  switch (wave) {
    case TWave::Sine: return "sine";
    case TWave::Square: return "square";
    case TWave::Sawtooth: return "sawtooth";
    case TWave::Pulse: return "pulse";
    case TWave::NaiveSquare: return "naive square";
    case TWave::NaiveSawtooth: return "naive sawtooth";
    case TWave::NaivePulse: return "naive pulse";
    case TWave::StiffString: return "stiff string";
  }
  return "?";
}

inline constexpr double kPulseDuty = 0.25;          // the pulse waves' share of the period spent high
inline constexpr double kStiffness = 2e-4;          // B of the stiff string (a plain steel string's order)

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

// A naive wave of peak amplitude amplitude: square (high the first half of
// the period), sawtooth (rising) or pulse (high for kPulseDuty of the
// period), each swinging between -amplitude and +amplitude.
inline std::vector<float> NaiveTone(TWave wave, double hz, double rate, double seconds, double amplitude,
                                    double phase = 0.0) {
  std::vector<float> out(static_cast<std::size_t>(std::llround(seconds * rate)));
  const double start = phase / (2.0 * std::numbers::pi);
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double cycles = start + static_cast<double>(n) * hz / rate;
    const double x = cycles - std::floor(cycles);
    const double v = wave == TWave::NaiveSawtooth ? 2.0 * x - 1.0
                     : wave == TWave::NaivePulse  ? (x < kPulseDuty ? 1.0 : -1.0)
                                                  : (x < 0.5 ? 1.0 : -1.0);
    out[n] = static_cast<float>(amplitude * v);
  }
  return out;
}

// A stiff string's steady tone: partials of amplitude 1/k (peak about
// amplitude), partial k at k hz sqrt((1 + B k^2) / (1 + B)) for B =
// stiffness, those at or above 0.48 of the rate left out.
inline std::vector<float> StiffStringTone(double hz, double rate, double seconds, double amplitude,
                                          double phase = 0.0, double stiffness = kStiffness) {
  const auto count = static_cast<std::size_t>(std::llround(seconds * rate));
  std::vector<double> sum(count, 0.0);
  for (int k = 1;; ++k) {
    const double partial = k * hz * std::sqrt((1.0 + stiffness * k * k) / (1.0 + stiffness));
    if (partial >= 0.48 * rate) break;
    std::vector<double> a(1, 0.6 * amplitude / k);
    const std::vector<float> line = HarmonicTone(a, partial, rate, seconds, k * phase);
    for (std::size_t n = 0; n < count; ++n) sum[n] += line[n];
  }
  return std::vector<float>(sum.begin(), sum.end());
}

// A wave of peak amplitude about amplitude (0..1): sine; square (odd
// harmonics 1/k); sawtooth (all harmonics 1/k); pulse (a sawtooth less the
// same sawtooth kPulseDuty of a period later); the naive waves
// (NaiveTone); the stiff string (StiffStringTone).
inline std::vector<float> WaveTone(TWave wave, double hz, double rate, double seconds, double amplitude,
                                   double phase = 0.0) {
  if (wave == TWave::NaiveSquare || wave == TWave::NaiveSawtooth || wave == TWave::NaivePulse)
    return NaiveTone(wave, hz, rate, seconds, amplitude, phase);
  if (wave == TWave::StiffString) return StiffStringTone(hz, rate, seconds, amplitude, phase);
  const auto harmonics = static_cast<std::size_t>(0.48 * rate / hz) + 1;
  std::vector<double> a(harmonics, 0.0);
  for (std::size_t k = 1; k <= harmonics; ++k) {
    if (wave == TWave::Sine && k > 1) break;
    if (wave == TWave::Square && k % 2 == 0) continue;
    a[k - 1] = (wave == TWave::Sine ? 1.0 : (wave == TWave::Square ? 4.0 : 2.0) / std::numbers::pi) * amplitude /
               static_cast<double>(k);
  }
  if (wave != TWave::Pulse) return HarmonicTone(a, hz, rate, seconds, phase);
  for (double& x : a) x *= 0.5;
  std::vector<float> tone = HarmonicTone(a, hz, rate, seconds, phase);
  const std::vector<float> later = HarmonicTone(a, hz, rate, seconds, phase + 2.0 * std::numbers::pi * kPulseDuty);
  for (std::size_t n = 0; n < tone.size(); ++n) tone[n] -= later[n];
  return tone;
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
