#include "sampler/BufferAnalysis.h"

#include <cmath>

namespace tavro {

std::int64_t RoundHalfEven(long double x) {
  const long double lower = std::floor(x);
  const long double diff = x - lower;
  auto result = static_cast<std::int64_t>(lower);
  if (diff > 0.5L || (diff == 0.5L && (result % 2) != 0)) ++result;
  return result;
}

TAnalysis AnalyseSamples(std::span<const std::uint8_t, kSamplesPerBuffer> samples, TFastFourier& fft) {
  struct Peak {
    double magnitude = 0.0;
    std::int32_t bin = 0;
  };
  fft.ClearInput();
  std::int32_t deviationSum = 0;
  Peak first, second, third;
  for (std::int32_t n = 0; n < kSamplesPerBuffer; ++n) {
    const std::int32_t s = samples[static_cast<std::size_t>(n)];
    deviationSum += s >= 128 ? s - 128 : 128 - s;
    fft.SetImag(n + 1, 0.0);
    fft.SetReal(n + 1, static_cast<double>(s));
  }
  TAnalysis result;
  result.Level = static_cast<std::uint32_t>(RoundHalfEven(static_cast<long double>(deviationSum) * 0.00048828125L));
  fft.Transform();
  for (std::int32_t i = kFirstScannedPoint; i <= kLastScannedPoint; ++i) {
    const double v = fft.SpectrumAt(i);
    const std::int32_t b = i - 1;
    if (v > first.magnitude) {
      third = second;
      second = first;
      first = Peak{v, b};
    } else if (v > second.magnitude) {
      third = second;
      second = Peak{v, b};
    } else if (v > third.magnitude) {
      third = Peak{v, b};
    }
  }
  std::int32_t lowest = first.bin;
  if (second.bin < lowest) lowest = second.bin;
  if (third.bin < lowest) lowest = third.bin;
  result.PeakBin = lowest;
  result.FirstMagnitude = first.magnitude;
  result.Loud = first.magnitude > kLoudThreshold;
  return result;
}

}  // namespace tavro
