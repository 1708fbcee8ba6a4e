#pragma once
// The sampler's live input in the capture format: a source's mono float
// samples (about -1..1) at its own rate, resampled to kCaptureRate (libsoxr,
// high quality) when the rate differs, quantised to unsigned 8 bits with
// triangular dither (scan/CaptureQuantiser.h), and cut into whole blocks of
// kSamplesPerBuffer: the same conversion, in the same order, as tavro-scan
// applies to a file (scan/CaptureConverter.h). Qt-free. Used on the wave
// input's loop thread (platform/PulseWaveInput.cpp) and by tests.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "scan/CaptureQuantiser.h"

struct soxr;

namespace tavro {

class TCaptureBlocks {
 public:
  // rate: the source's samples a second (1 or more). Throws
  // std::runtime_error when the resampler cannot be made.
  explicit TCaptureBlocks(unsigned rate);
  ~TCaptureBlocks();
  TCaptureBlocks(const TCaptureBlocks&) = delete;
  TCaptureBlocks& operator=(const TCaptureBlocks&) = delete;

  // Takes the next samples of the source. block is called for every block
  // they complete (kSamplesPerBuffer bytes, valid during the call). Samples
  // of a block not yet complete are kept for the next call.
  void Push(std::span<const float> mono, const std::function<void(std::span<const std::uint8_t>)>& block);

 private:
  std::span<const float> Resample(std::span<const float> mono);

  unsigned rate_;
  soxr* resampler_ = nullptr;  // null when the source runs at the capture rate
  TCaptureQuantiser quantiser_{true};
  std::vector<float> resampled_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> block_;
  std::size_t blockFill_ = 0;
};

}  // namespace tavro
