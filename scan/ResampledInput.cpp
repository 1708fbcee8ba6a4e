/*
 * Reads the decoder block by block. It either returns each block unchanged or pushes it through a
 * one-channel libsoxr resampler and returns the output. inAt_ and inCount_ mark the part of the
 * current block not yet consumed; ended_ and then drained_ mark the two stages of the end.
 */
#include "scan/ResampledInput.h"

#include <soxr.h>

#include <cmath>

namespace tavro {

TResampledInput::TResampledInput(TAudioDecoder& decoder, double rate, std::size_t blockSamples)
    : decoder_(decoder), rate_(rate), in_(blockSamples) {
  // Equal rates need no resampler, and Next then passes blocks straight through.
  if (rate_ == static_cast<double>(decoder_.Rate())) return;
  soxr_error_t e = nullptr;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  resampler_ = soxr_create(decoder_.Rate(), rate_, 1, &e, nullptr, &quality, nullptr);
  // On failure the input is marked drained, so Next returns an empty span at once and Error() says
  // why.
  if (e) {
    error_ = std::string("cannot resample: ") + e;
    resampler_ = nullptr;
    drained_ = true;
    return;
  }
  // Room for one block's output at the new rate, and the filter's tail.
  out_.resize(static_cast<std::size_t>(std::ceil(double(blockSamples) * rate_ / decoder_.Rate())) + 1024);
}

TResampledInput::~TResampledInput() {
  if (resampler_) soxr_delete(resampler_);
}

std::span<const float> TResampledInput::Next() {
  while (!drained_) {
    if (!ended_ && inAt_ == inCount_) {
      inCount_ = decoder_.Read(in_);
      inAt_ = 0;
      decoded_ += static_cast<std::int64_t>(inCount_);
      // An empty read with an error ends with that error; an empty read without one is the clean
      // end.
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
      // The whole block is handed out at once and marked consumed.
      inAt_ = inCount_;
      return {in_.data(), inCount_};
    }
    // At the end a null input flushes the resampler's tail, over as many
    // calls as it takes.
    std::size_t used = 0;
    std::size_t made = 0;
    const soxr_error_t e = soxr_process(resampler_, ended_ ? nullptr : in_.data() + inAt_, inCount_ - inAt_, &used,
                                        out_.data(), out_.size(), &made);
    if (e) {
      error_ = std::string("cannot resample: ") + e;
      drained_ = true;
      return {};
    }
    inAt_ += used;
    // The flush is complete once a call with null input produces nothing.
    if (ended_ && made == 0) drained_ = true;
    if (made > 0) return {out_.data(), made};
  }
  return {};
}

}  // namespace tavro
