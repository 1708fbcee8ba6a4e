#pragma once
// The samples tavro-scan --pitch feeds the estimator: the decoder's mono
// float samples at the file's own rate, or, for a rate outside what the
// estimator takes (8 to 96 kHz), resampled with libsoxr (high quality) to
// the nearest of those bounds. Streaming, in blocks of bounded size.
// Called by scan/PitchScan.cpp.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scan/AudioDecoder.h"

struct soxr;

namespace tavro {

class TPitchInput {
 public:
  // Samples read from the decoder at a time.
  static constexpr std::size_t kBlockSamples = 8192;

  // decoder must outlive this.
  explicit TPitchInput(TAudioDecoder& decoder);
  ~TPitchInput();
  TPitchInput(const TPitchInput&) = delete;
  TPitchInput& operator=(const TPitchInput&) = delete;

  // The rate of the samples Next() gives, Hz: the decoder's, or the bound
  // it was resampled to.
  double Rate() const { return rate_; }
  bool Resamples() const { return resampler_ != nullptr; }
  // The next samples (valid until the next call), or an empty span at the
  // end of the audio and on an error (Error()).
  std::span<const float> Next();
  // The decoder's or the resampler's error; "" when none.
  const std::string& Error() const { return error_; }
  // Samples the decoder gave so far, at its own rate.
  std::int64_t Decoded() const { return decoded_; }

 private:
  TAudioDecoder& decoder_;
  double rate_;
  soxr* resampler_ = nullptr;
  std::vector<float> in_;
  std::vector<float> out_;
  std::size_t inAt_ = 0;  // in_[inAt_, inCount_) still to go through the resampler
  std::size_t inCount_ = 0;
  std::int64_t decoded_ = 0;
  bool ended_ = false;    // the decoder has ended
  bool drained_ = false;  // and the resampler was flushed
  std::string error_;
};

}  // namespace tavro
