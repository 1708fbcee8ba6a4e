/*
 * Rebuilds the per-buffer analysis on FFTW. The constructor allocates aligned arrays, plans the
 * transform once and fills the Blackman weights. Analyse measures the level, weights the samples
 * into input_ and runs the plan into output_. PickPeaks then reads magnitudes back through
 * MagnitudeAt, so MagnitudeAt reflects only the most recent Analyse.
 */
#include "bench/FftwBufferAnalysis.h"

#include <cmath>
#include <new>

#include "sampler/PeakPick.h"

FftwBufferAnalysis::FftwBufferAnalysis() {
  input_ = fftw_alloc_real(kSize);
  output_ = fftw_alloc_complex(kSize / 2 + 1);
  if (input_ == nullptr || output_ == nullptr) throw std::bad_alloc();
  // Planning with FFTW_MEASURE overwrites both arrays, so it comes first.
  plan_ = fftw_plan_dft_r2c_1d(kSize, input_, output_, FFTW_MEASURE);
  // WindowWeight numbers samples from 1, so weight k is stored at index k - 1.
  for (std::int32_t k = 1; k <= kSize; ++k)
    weights_[static_cast<std::size_t>(k - 1)] = TFastFourier::WindowWeight(fwBlackman, k, kSize);
}

FftwBufferAnalysis::~FftwBufferAnalysis() {
  fftw_destroy_plan(plan_);
  fftw_free(output_);
  fftw_free(input_);
}

tavro::TAnalysis FftwBufferAnalysis::Analyse(std::span<const std::uint8_t, tavro::kSamplesPerBuffer> samples) {
  std::int32_t deviationSum = 0;
  for (std::int32_t n = 0; n < kSize; ++n) {
    const std::int32_t s = samples[static_cast<std::size_t>(n)];
    deviationSum += s >= 128 ? s - 128 : 128 - s;
    input_[n] = static_cast<double>(s) * weights_[static_cast<std::size_t>(n)];
  }
  tavro::TAnalysis result;
  // The factor is 1/2048, so Level is the mean absolute deviation from the 128 midpoint, rounded
  // half to even; a silent buffer of all 128s gives 0.
  result.Level =
      static_cast<std::uint32_t>(tavro::RoundHalfEven(static_cast<long double>(deviationSum) * 0.00048828125L));
  // FFTW's exponent is negative; for real input the magnitudes are the same.
  fftw_execute(plan_);

  tavro::PickPeaks([this](std::int32_t point) { return MagnitudeAt(point); }, result);
  return result;
}

double FftwBufferAnalysis::MagnitudeAt(std::int32_t point) const {
  // Points outside 1..1024 read as zero, so the peak pick can probe past the ends. Point 1 maps to
  // output_[0], the DC bin.
  if (point < 1 || point > kSize / 2) return 0.0;
  const fftw_complex& p = output_[point - 1];
  return std::sqrt(p[0] * p[0] + p[1] * p[1]);
}
