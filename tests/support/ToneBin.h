#pragma once
// The spectrum bin the sampler's analysis picks for a clean tone: what a
// capture of that tone played into a sound server must give. For tests
// that feed sources their own tones and check which one was heard.
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "base/CaptureFormat.h"
#include "sampler/BufferAnalysis.h"

namespace tavro_test {

// frequency in Hz (75 to 1125 for a bin the analysis considers).
inline int ToneBin(double frequency) {
  std::array<std::uint8_t, tavro::kSamplesPerBuffer> tone{};
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::uint8_t>(
        128.0 + 90.0 * std::sin(2.0 * std::numbers::pi * frequency * double(i) / tavro::kCaptureRate));
  TFastFourier fft;
  fft.SetSpectrumSize(tavro::kSamplesPerBuffer);
  fft.SetWeightingWindow(fwBlackman);
  return tavro::AnalyseSamples(tone, fft).PeakBin;
}

}  // namespace tavro_test
