#include "synth/PluckTakes.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tavro {
namespace {

// Uniform in [lo, hi) from a generator whose sequence the standard fixes.
double Draw(std::mt19937& rng, double lo, double hi) {
  return lo + (hi - lo) * static_cast<double>(rng() >> 8) * (1.0 / 16777216.0);
}

}  // namespace

TPluckTake RandomTake(int note, std::uint32_t seedBase, int index) {
  // One stream per note and take: 0x9E3779B9 spreads neighbouring notes apart.
  const std::uint32_t seed = seedBase + static_cast<std::uint32_t>(index) * 131u +
                             static_cast<std::uint32_t>(note) * 0x9E3779B9u;
  std::mt19937 rng(seed);
  TPluckTake take;
  TPluckSettings& s = take.Settings;
  s.Note = note;
  s.Model = (rng() & 1u) != 0 ? TStringModel::KarplusStrong : TStringModel::Additive;
  s.Cents = Draw(rng, -10.0, 10.0);
  // Players pick between about a twelfth and a third of the string from the
  // bridge; near the bridge the second harmonic is almost as strong as the
  // fundamental.
  s.PickPosition = Draw(rng, 0.06, 0.35);
  s.Brightness = Draw(rng, 0.0, 1.0);
  // Low strings ring longer than high ones.
  const double hz = PluckHz(s);
  s.DecaySeconds = Draw(rng, 1.0, 6.0) * std::clamp(std::sqrt(196.0 / hz), 0.5, 1.5);
  s.BodyCutoffHz = Draw(rng, 60.0, 140.0);
  s.Inharmonicity = Draw(rng, 0.0, 3e-4);
  s.NoiseLevel = Draw(rng, 0.0, 0.02);
  s.Seed = static_cast<std::uint32_t>(rng());
  take.StartSeconds = Draw(rng, 0.1, 0.6);
  take.Peak = Draw(rng, 15.0, 110.0);
  return take;
}

std::vector<TCaptureBuffer> TakeBuffers(const TPluckTake& take) {
  const std::size_t count = static_cast<std::size_t>(kSamplesPerBuffer) * kBuffersPerTake;
  const std::vector<std::uint8_t> samples =
      ToCaptureSamples(PluckedString(take.Settings, take.StartSeconds, count), take.Peak);
  std::vector<TCaptureBuffer> buffers(kBuffersPerTake);
  for (std::size_t b = 0; b < buffers.size(); ++b)
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(b * kSamplesPerBuffer), kSamplesPerBuffer,
                buffers[b].begin());
  return buffers;
}

}  // namespace tavro
