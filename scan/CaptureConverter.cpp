/*
 * Chains the resampler and the quantiser. Each Next call pulls one resampled block and quantises
 * it into a reused byte buffer.
 */
#include "scan/CaptureConverter.h"

#include "base/CaptureFormat.h"

namespace tavro {
namespace {

bool AlreadyCaptureFormat(const TAudioDecoder& d) {
  return d.SourceBits() == kCaptureBits && d.SourceChannels() == kCaptureChannels && d.Rate() == kCaptureRate;
}

}  // namespace

TCaptureConverter::TCaptureConverter(TAudioDecoder& decoder)
    : input_(decoder, kCaptureRate, kBlockSamples), quantiser_(!AlreadyCaptureFormat(decoder)) {}

std::span<const std::uint8_t> TCaptureConverter::Next() {
  const std::span<const float> samples = input_.Next();
  // The buffer only ever grows, so the span is cut to this block's length. An empty block gives an
  // empty span.
  if (out_.size() < samples.size()) out_.resize(samples.size());
  quantiser_.Quantise(samples, out_);
  return {out_.data(), samples.size()};
}

}  // namespace tavro
