#include "scan/CaptureConverter.h"

#include <soxr.h>

#include <cmath>

#include "base/CaptureFormat.h"

namespace tavro {
namespace {

bool AlreadyCaptureFormat(const TAudioDecoder& d) {
  return d.SourceBits() == kCaptureBits && d.SourceChannels() == kCaptureChannels && d.Rate() == kCaptureRate;
}

}  // namespace

TCaptureConverter::TCaptureConverter(TAudioDecoder& decoder)
    : decoder_(decoder), quantiser_(!AlreadyCaptureFormat(decoder)), in_(kBlockSamples) {
  std::size_t outCapacity = kBlockSamples;
  if (decoder_.Rate() != kCaptureRate) {
    soxr_error_t e = nullptr;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    resampler_ = soxr_create(decoder_.Rate(), kCaptureRate, 1, &e, nullptr, &quality, nullptr);
    if (e) {
      error_ = std::string("cannot resample: ") + e;
      resampler_ = nullptr;
      drained_ = true;
    }
    // Room for one block's output at the new rate, and the filter's tail.
    outCapacity = static_cast<std::size_t>(std::ceil(double(kBlockSamples) * kCaptureRate / decoder_.Rate())) + 1024;
    resampled_.resize(outCapacity);
  }
  out_.resize(outCapacity);
}

TCaptureConverter::~TCaptureConverter() {
  if (resampler_) soxr_delete(resampler_);
}

std::span<const std::uint8_t> TCaptureConverter::Next() {
  while (!drained_) {
    if (!ended_ && inAt_ == inCount_) {
      inCount_ = decoder_.Read(in_);
      inAt_ = 0;
      if (inCount_ == 0 && !decoder_.Error().empty()) {
        error_ = decoder_.Error();
        drained_ = true;
        return {};
      }
      ended_ = inCount_ == 0;
    }
    if (!resampler_) {
      if (ended_) {
        drained_ = true;
        return {};
      }
      const std::size_t n = inCount_;
      quantiser_.Quantise(std::span<const float>(in_.data(), n), out_);
      inAt_ = inCount_;
      return {out_.data(), n};
    }
    // At the end a null input flushes the resampler's tail, over as many
    // calls as it takes.
    std::size_t used = 0;
    std::size_t made = 0;
    const soxr_error_t e = soxr_process(resampler_, ended_ ? nullptr : in_.data() + inAt_, inCount_ - inAt_, &used,
                                        resampled_.data(), resampled_.size(), &made);
    if (e) {
      error_ = std::string("cannot resample: ") + e;
      drained_ = true;
      return {};
    }
    inAt_ += used;
    if (ended_ && made == 0) drained_ = true;
    if (made > 0) {
      quantiser_.Quantise(std::span<const float>(resampled_.data(), made), out_);
      return {out_.data(), made};
    }
  }
  return {};
}

}  // namespace tavro
