/*
 * Derives a buffer's level as the mean deviation from 128, then transforms the samples and picks
 * the peaks.
 */
#include "sampler/BufferAnalysis.h"

#include <cmath>

#include "sampler/PeakPick.h"

namespace tavro {

std::int64_t RoundHalfEven(long double x) {
  const long double lower = std::floor(x);
  const long double diff = x - lower;
  auto result = static_cast<std::int64_t>(lower);
  // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
  if (diff > 0.5L || (diff == 0.5L && (result % 2) != 0)) ++result;
  return result;
}

TAnalysis AnalyseSamples(std::span<const std::uint8_t, kSamplesPerBuffer> samples, TFastFourier& fft) {
  fft.ClearInput();
  std::int32_t deviationSum = 0;
  for (std::int32_t n = 0; n < kSamplesPerBuffer; ++n) {
    const std::int32_t s = samples[static_cast<std::size_t>(n)];
    deviationSum += s >= 128 ? s - 128 : 128 - s;
    // Points start at 1, so sample n loads point n + 1.
    fft.SetImag(n + 1, 0.0);
    fft.SetReal(n + 1, static_cast<double>(s));
  }
  TAnalysis result;
  // Multiplying by 1/2048 gives the mean; a sum of 5120 makes 2.5, which is stored as 2.
  result.Level = static_cast<std::uint32_t>(RoundHalfEven(static_cast<long double>(deviationSum) * 0.00048828125L));
  fft.Transform();
  PickPeaks([&fft](std::int32_t point) { return fft.SpectrumAt(point); }, result);
  return result;
}

}  // namespace tavro
