/*
 * Builds each string alone from its start sample as a sum of decaying partials, each advanced by
 * one complex multiply per sample, then scales it to its Level and adds it into a shared double
 * buffer; one seeded generator gives every phase in order.
 */
#include "synth/StiffStrings.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace tavro {

double StiffFundamentalHz(const TStiffString& string) { return string.Hz * std::sqrt(1.0 + string.Inharmonicity); }

std::vector<float> StrumStiffStrings(const std::vector<TStiffString>& strings, double rate, double seconds,
                                     std::uint32_t seed) {
  const auto count = static_cast<std::size_t>(std::llround(seconds * rate));
  std::vector<double> wave(count, 0.0);
  std::mt19937 rng(seed);
  for (const TStiffString& s : strings) {
    const auto start = static_cast<std::size_t>(std::max(0.0, std::round(s.StartSeconds * rate)));
    if (start >= count) continue;
    // ln 1000 per DecaySeconds gives a fall by a factor of 1000, which is 60 dB; DecaySeconds 4
    // gives about 1.73 per second.
    const double fundamentalRate = std::log(1000.0) / s.DecaySeconds;
    std::vector<double> one(count - start, 0.0);
    double norm = 0.0;
    for (int j = 1; j <= 60; ++j) {
      const double hz = j * s.Hz * std::sqrt(1.0 + s.Inharmonicity * j * j);
      // Frequencies rise with j, so the first partial past the limit ends the loop.
      if (hz >= 0.45 * rate) break;
      // With PickPosition 0.2, j = 5 lands on a node and is skipped below.
      const double amplitude = std::abs(std::sin(std::numbers::pi * j * s.PickPosition)) / std::pow(j, s.Rolloff);
      // Drawn before the amplitude test, so skipped partials still use a draw.
      const double phase = 2.0 * std::numbers::pi * static_cast<double>(rng() >> 8) / 16777216.0;
      if (amplitude < 1e-4) continue;
      norm += amplitude;
      const double decay = fundamentalRate * (1.0 + 0.03 * (j * j - 1));
      const std::complex<double> step = std::exp(std::complex<double>(-decay / rate, 2.0 * std::numbers::pi * hz / rate));
      std::complex<double> z = std::polar(amplitude, phase);
      // A 2 ms attack ramp keeps the start from clicking.
      const double ramp = 0.002 * rate;
      for (std::size_t n = 0; n < one.size(); ++n) {
        one[n] += z.real() * std::min(1.0, static_cast<double>(n) / ramp);
        z *= step;
      }
    }
    if (norm <= 0.0) continue;
    const double gain = s.Level / norm * 2.0;
    for (std::size_t n = 0; n < one.size(); ++n) wave[start + n] += gain * one[n];
  }
  std::vector<float> out(count);
  for (std::size_t n = 0; n < count; ++n) out[n] = static_cast<float>(wave[n]);
  return out;
}

}  // namespace tavro
