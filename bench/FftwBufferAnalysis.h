#pragma once
#include <array>
#include <cstdint>
#include <fftw3.h>
#include <span>

#include "sampler/BufferAnalysis.h"

// The buffer analysis of tavro::AnalyseSamples rebuilt on FFTW3, as the peer
// the benchmark measures TFastFourier against: the same level, the same
// Blackman weights (taken from TFastFourier::WindowWeight, so the very same
// numbers), a real-to-complex transform planned once, and the very same
// peak pick (tavro::PickPeaks).
// Used only by the benchmarks; one instance per thread.
class FftwBufferAnalysis {
 public:
  FftwBufferAnalysis();  // plans the 2048-point transform (FFTW_MEASURE)
  ~FftwBufferAnalysis();
  FftwBufferAnalysis(const FftwBufferAnalysis&) = delete;
  FftwBufferAnalysis& operator=(const FftwBufferAnalysis&) = delete;

  // Level, PeakBin, verdict and strongest magnitude of one buffer of 2048
  // unsigned 8-bit samples, as tavro::AnalyseSamples defines them.
  tavro::TAnalysis Analyse(std::span<const std::uint8_t, tavro::kSamplesPerBuffer> samples);

  // Magnitude of transform point i (1..1024, point i holds bin i - 1) of the
  // last Analyse; the numbering of TFastFourier::SpectrumAt.
  double MagnitudeAt(std::int32_t point) const;

 private:
  static constexpr std::int32_t kSize = tavro::kSamplesPerBuffer;
  std::array<double, kSize> weights_{};
  double* input_ = nullptr;         // kSize real samples, FFTW-aligned
  fftw_complex* output_ = nullptr;  // kSize / 2 + 1 bins
  fftw_plan plan_ = nullptr;
};
