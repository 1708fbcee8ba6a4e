#include "scan/CaptureQuantiser.h"

#include <algorithm>
#include <cmath>

namespace tavro {

double TCaptureQuantiser::Uniform() {
  // xorshift64*: fast, and its 53 upper bits are an even spread on [0, 1).
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
}

std::uint8_t TCaptureQuantiser::Quantise(float sample) {
  double v = 128.0 + 128.0 * static_cast<double>(sample);
  if (std::isnan(v)) v = 128.0;  // a broken sample is silence, never an undefined cast
  if (dither_) v += Uniform() - Uniform();  // triangular, -1 < d < 1 step
  return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

void TCaptureQuantiser::Quantise(std::span<const float> in, std::span<std::uint8_t> out) {
  const std::size_t n = std::min(in.size(), out.size());
  for (std::size_t i = 0; i < n; ++i) out[i] = Quantise(in[i]);
}

}  // namespace tavro
