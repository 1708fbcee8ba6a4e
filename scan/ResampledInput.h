#pragma once
// A decoder's mono float samples at a chosen rate: passed through as the
// decoder gives them when its rate is that rate, else resampled with
// libsoxr (high quality: 20-bit precision, passband to 91 % of the output's
// Nyquist frequency). Streaming: the decoder is read a block at a time and
// each call gives at most one block's worth of samples; nothing grows with
// the file's length. At the end the resampler's tail is flushed. Called by
// scan/PitchInput.cpp and scan/CaptureConverter.cpp.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scan/AudioDecoder.h"

struct soxr;

namespace tavro {

class TResampledInput {
 public:
  // decoder must outlive this. rate: the rate wanted, Hz (> 0);
  // blockSamples: the samples read from the decoder at a time (> 0).
  TResampledInput(TAudioDecoder& decoder, double rate, std::size_t blockSamples);
  ~TResampledInput();
  TResampledInput(const TResampledInput&) = delete;
  TResampledInput& operator=(const TResampledInput&) = delete;

  // The rate of the samples Next() gives, Hz.
  double Rate() const { return rate_; }
  // Whether the samples go through the resampler (false also when it could
  // not be made: Error() says why).
  bool Resamples() const { return resampler_ != nullptr; }
  // The next samples (valid until the next call), or an empty span at the
  // end of the audio and on an error (Error()).
  std::span<const float> Next();
  // The decoder's error, or "cannot resample: " and libsoxr's; "" when none.
  const std::string& Error() const { return error_; }
  // Samples the decoder gave so far, at its own rate.
  std::int64_t Decoded() const { return decoded_; }

 private:
  TAudioDecoder& decoder_;
  double rate_;
  soxr* resampler_ = nullptr;
  std::vector<float> in_;
  std::vector<float> out_;  // the resampler's output
  std::size_t inAt_ = 0;    // in_[inAt_, inCount_) still to go through the resampler
  std::size_t inCount_ = 0;
  std::int64_t decoded_ = 0;
  bool ended_ = false;    // the decoder has ended
  bool drained_ = false;  // and the resampler was flushed
  std::string error_;
};

}  // namespace tavro
