#pragma once
// The capture-format layer over a decoder: the decoder's mono float samples
// at the file's rate, resampled to the capture rate with libsoxr (high
// quality: 20-bit precision, passband to 91 % of the output's Nyquist
// frequency) when the rates differ, then quantised to unsigned 8 bits as
// the live pipeline's audioconvert does (TCaptureQuantiser). Streaming: one
// block in, one block out; nothing grows with the file's length. Called by
// scan/ScanMain.cpp and tests.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scan/AudioDecoder.h"
#include "scan/CaptureQuantiser.h"

struct soxr;

namespace tavro {

class TCaptureConverter {
 public:
  // Samples read from the decoder at a time.
  static constexpr std::size_t kBlockSamples = 4096;

  // decoder must outlive the converter. Dither is left out only when the
  // decoder's samples already are the capture format's (8-bit, mono, at the
  // capture rate), which then pass unchanged.
  explicit TCaptureConverter(TAudioDecoder& decoder);
  ~TCaptureConverter();
  TCaptureConverter(const TCaptureConverter&) = delete;
  TCaptureConverter& operator=(const TCaptureConverter&) = delete;

  // The next capture-format samples (valid until the next call), or an
  // empty span at the end of the audio and on an error (Error()).
  std::span<const std::uint8_t> Next();
  // The decoder's or the resampler's error; "" when none.
  const std::string& Error() const { return error_; }
  bool Resamples() const { return resampler_ != nullptr; }
  bool Dithers() const { return quantiser_.Dithers(); }

 private:
  TAudioDecoder& decoder_;
  soxr* resampler_ = nullptr;
  TCaptureQuantiser quantiser_;
  std::vector<float> in_;
  std::vector<float> resampled_;
  std::vector<std::uint8_t> out_;
  std::size_t inAt_ = 0;     // in_[inAt_, inCount_) still to go through the resampler
  std::size_t inCount_ = 0;
  bool ended_ = false;    // the decoder has ended
  bool drained_ = false;  // and the resampler was flushed
  std::string error_;
};

}  // namespace tavro
