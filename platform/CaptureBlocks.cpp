/*
 * Converts a source's mono floats into capture-rate 8-bit blocks. Resample passes samples through
 * libsoxr only when the rate differs, quantiser_ dithers them to bytes, and Push packs the bytes
 * into block_. block_ carries a partly filled block across calls in blockFill_.
 */
#include "platform/CaptureBlocks.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/CaptureFormat.h"

namespace tavro {

TCaptureBlocks::TCaptureBlocks(unsigned rate) : rate_(rate), block_(kSamplesPerBuffer) {
  if (rate == 0) throw std::runtime_error("cannot resample: a rate of 0 Hz");
  // At the capture rate, resampler_ stays null and Resample returns its input unchanged.
  if (rate == static_cast<unsigned>(kCaptureRate)) return;
  soxr_error_t e = nullptr;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  resampler_ = soxr_create(rate, kCaptureRate, 1, &e, nullptr, &quality, nullptr);
  // resampler_ is nulled on error so that the destructor never deletes it.
  if (e) {
    resampler_ = nullptr;
    throw std::runtime_error(std::string("cannot resample: ") + e);
  }
}

TCaptureBlocks::~TCaptureBlocks() {
  if (resampler_) soxr_delete(resampler_);
}

std::span<const float> TCaptureBlocks::Resample(std::span<const float> mono) {
  if (!resampler_) return mono;
  // Room for the rate-scaled count plus 64, since soxr may also release output held back from
  // earlier input.
  resampled_.resize(static_cast<std::size_t>(std::ceil(double(mono.size()) * kCaptureRate / double(rate_))) + 64);
  std::size_t used = 0;
  std::size_t made = 0;
  // When soxr fails, the call's samples are dropped: nothing is quantised or added to a block.
  if (soxr_process(resampler_, mono.data(), mono.size(), &used, resampled_.data(), resampled_.size(), &made))
    return {};
  return {resampled_.data(), made};
}

void TCaptureBlocks::Push(std::span<const float> mono,
                          const std::function<void(std::span<const std::uint8_t>)>& block) {
  const std::span<const float> samples = Resample(mono);
  bytes_.resize(samples.size());
  quantiser_.Quantise(samples, bytes_);
  std::span<const std::uint8_t> rest = bytes_;
  while (!rest.empty()) {
    // Fills the open block only as far as it has room. Whatever remains goes into the next block
    // in the next pass of the loop.
    const std::size_t n = std::min(rest.size(), block_.size() - blockFill_);
    std::memcpy(block_.data() + blockFill_, rest.data(), n);
    blockFill_ += n;
    rest = rest.subspan(n);
    if (blockFill_ == block_.size()) {
      block(block_);
      blockFill_ = 0;
    }
  }
}

}  // namespace tavro
