#pragma once
// The capture-format layer over a decoder: the decoder's mono float samples
// at the capture rate (TResampledInput: resampled with libsoxr when the
// file's rate differs), quantised to unsigned 8 bits as the live pipeline's
// audioconvert does (TCaptureQuantiser, its dither running on from block to
// block). Streaming: one block in, one block out; nothing grows with the
// file's length. Called by scan/ScanMain.cpp and tests.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scan/AudioDecoder.h"
#include "scan/CaptureQuantiser.h"
#include "scan/ResampledInput.h"

namespace tavro {

class TCaptureConverter {
 public:
  // Samples read from the decoder at a time.
  static constexpr std::size_t kBlockSamples = 4096;

  // decoder must outlive the converter. Dither is left out only when the
  // decoder's samples already are the capture format's (8-bit, mono, at the
  // capture rate), which then pass unchanged.
  explicit TCaptureConverter(TAudioDecoder& decoder);

  // The next capture-format samples (valid until the next call), or an
  // empty span at the end of the audio and on an error (Error()).
  std::span<const std::uint8_t> Next();
  // The decoder's or the resampler's error; "" when none.
  const std::string& Error() const { return input_.Error(); }
  bool Resamples() const { return input_.Resamples(); }
  bool Dithers() const { return quantiser_.Dithers(); }

 private:
  TResampledInput input_;
  TCaptureQuantiser quantiser_;
  std::vector<std::uint8_t> out_;
};

}  // namespace tavro
