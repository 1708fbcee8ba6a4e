#pragma once
// The samples tavro-scan --pitch feeds the estimator: the decoder's mono
// float samples at the file's own rate, or, for a rate outside what the
// estimator takes (8 to 96 kHz), resampled to the nearest of those bounds
// (TResampledInput). Streaming, in blocks of bounded size. Called by
// scan/PitchScan.cpp.
#include <cstddef>

#include "scan/AudioDecoder.h"
#include "scan/ResampledInput.h"

namespace tavro {

// The rate, Hz, the estimator gets a file at whose decoder gives
// decoderRate samples a second: decoderRate, clamped to 8000 .. 96000.
double PitchInputRate(int decoderRate);

class TPitchInput : public TResampledInput {
 public:
  // Samples read from the decoder at a time.
  static constexpr std::size_t kBlockSamples = 8192;

  // decoder must outlive this.
  explicit TPitchInput(TAudioDecoder& decoder)
      : TResampledInput(decoder, PitchInputRate(decoder.Rate()), kBlockSamples) {}
};

}  // namespace tavro
