#include "tuner/PitchEstimator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tavro {

namespace {

constexpr double kSearchRate = 11025.0;  // the coarse search runs at this rate or a little above
constexpr double kSearchLowestHz = 28.0;  // a margin below and above the covered range
constexpr double kSearchHighestHz = 1800.0;
// The fine search compares this many periods, or this long, whichever is
// longer (and as much as the frame holds at most): enough for a small
// fraction of a cent on a steady tone, at a fraction of the cost of the
// whole frame.
constexpr double kRefinePeriods = 4.0;
constexpr double kRefineSeconds = 0.015;

int DecimationFactor(double sampleRate) {
  return std::max(1, static_cast<int>(std::floor(sampleRate / kSearchRate + 1e-9)));
}

}  // namespace

TPitchEstimator::TPitchEstimator(double sampleRate, double hopSeconds)
    : sampleRate_(sampleRate), decimator_(DecimationFactor(sampleRate)) {
  if (!(sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate))
    throw std::invalid_argument("sample rate out of range");
  if (!(hopSeconds >= 0.001 && hopSeconds <= kLongestHopSeconds)) throw std::invalid_argument("hop out of range");
  const int factor = decimator_.Factor();
  const double searchRate = sampleRate / factor;
  const int minLag = std::max(2, static_cast<int>(std::floor(searchRate / kSearchHighestHz)));
  const int maxLag = static_cast<int>(std::ceil(searchRate / kSearchLowestHz));
  // A frame holds two periods of the lowest pitch.
  search_ = std::make_unique<TPeriodSearch>(2 * maxLag, minLag, maxLag);
  frame_ = static_cast<std::int64_t>(search_->FrameLength()) * factor;
  hop_ = std::max<std::int64_t>(1, std::llround(hopSeconds * searchRate)) * factor;
  Reset();
}

double TPitchEstimator::CentreSeconds(std::int64_t index) const {
  return (static_cast<double>(index * hop_) + 0.5 * static_cast<double>(frame_)) / sampleRate_;
}

void TPitchEstimator::Reset() {
  input_.assign(static_cast<std::size_t>(decimator_.HalfLength()), 0.0f);
  inputBase_ = -decimator_.HalfLength();
  inputEnd_ = 0;
  decimated_.clear();
  decimatedBase_ = 0;
  nextFrame_ = 0;
}

void TPitchEstimator::Feed(std::span<const float> samples, std::vector<TPitchFrame>& frames) {
  // Take the block in pieces so that the kept input stays small whatever
  // the block's size.
  const std::size_t piece = static_cast<std::size_t>(std::max<std::int64_t>(hop_, 4096));
  for (std::size_t offset = 0; offset < samples.size(); offset += piece) {
    const auto part = samples.subspan(offset, std::min(piece, samples.size() - offset));
    input_.insert(input_.end(), part.begin(), part.end());
    inputEnd_ += static_cast<std::int64_t>(part.size());
    // Every decimated sample whose look-ahead has arrived.
    const int factor = decimator_.Factor();
    const std::int64_t half = decimator_.HalfLength();
    for (std::int64_t j = decimatedBase_ + static_cast<std::int64_t>(decimated_.size());
         j * factor + half < inputEnd_; ++j)
      decimated_.push_back(decimator_.At(input_, static_cast<std::size_t>(j * factor - inputBase_)));
    AnalyseReady(frames);
    Trim();
  }
}

void TPitchEstimator::AnalyseReady(std::vector<TPitchFrame>& frames) {
  const int factor = decimator_.Factor();
  for (;;) {
    const std::int64_t start = nextFrame_ * hop_;
    const std::int64_t decimatedEnd = start / factor + search_->FrameLength();
    if (start + frame_ > inputEnd_ ||
        decimatedEnd > decimatedBase_ + static_cast<std::int64_t>(decimated_.size()))
      return;
    TPitchFrame result = AnalyseAt(start);
    result.CentreSeconds = CentreSeconds(nextFrame_);
    frames.push_back(result);
    ++nextFrame_;
  }
}

TPitchFrame TPitchEstimator::AnalyseAt(std::int64_t frameStart) {
  TPitchFrame result;
  const int factor = decimator_.Factor();
  const auto coarseFrame = std::span<const float>(decimated_).subspan(
      static_cast<std::size_t>(frameStart / factor - decimatedBase_),
      static_cast<std::size_t>(search_->FrameLength()));
  const std::optional<TPeriodCandidate> candidate = search_->Search(coarseFrame);
  if (!candidate) return result;

  // The fine search's samples lie in the middle of the frame.
  const double coarseLag = candidate->Lag * factor;
  const int radius = factor;
  const std::int64_t margin = TPeriodRefine::kHalfTaps + radius + 2;
  const auto lagCeil = static_cast<std::int64_t>(std::ceil(coarseLag));
  const std::int64_t window =
      std::min<std::int64_t>(frame_ - lagCeil - 2 * margin, std::max(std::llround(kRefinePeriods * coarseLag),
                                                                     std::llround(kRefineSeconds * sampleRate_)));
  double lag = coarseLag;
  if (window > 0 && coarseLag > 2.0 + radius) {
    const std::int64_t used = window + lagCeil;
    const std::int64_t start = frameStart + (frame_ - used) / 2;
    const double refined = refine_.Refine(input_, static_cast<std::size_t>(start - inputBase_),
                                          static_cast<std::size_t>(window), coarseLag, radius)
                               .Lag;
    if (std::abs(refined - coarseLag) <= radius + 1.0) lag = refined;
  }
  const double hz = sampleRate_ / lag;
  if (hz < kSearchLowestHz || hz > kSearchHighestHz) return result;
  result.Hz = hz;
  result.Clarity = std::clamp(1.0 - candidate->Aperiodicity, 0.0, 1.0);
  return result;
}

void TPitchEstimator::Trim() {
  // Keep what the next frame needs: its input (with the interpolation's and
  // the decimator's margins) and its decimated samples.
  const int factor = decimator_.Factor();
  const std::int64_t start = nextFrame_ * hop_;
  const std::int64_t keepInput = start - decimator_.HalfLength() - TPeriodRefine::kHalfTaps - factor - 4;
  const std::int64_t dropInput = keepInput - inputBase_;
  if (dropInput > 16384) {
    input_.erase(input_.begin(), input_.begin() + dropInput);
    inputBase_ += dropInput;
  }
  const std::int64_t dropDecimated = start / factor - decimatedBase_;
  if (dropDecimated > 4096) {
    decimated_.erase(decimated_.begin(), decimated_.begin() + dropDecimated);
    decimatedBase_ += dropDecimated;
  }
}

TPitchFrame TPitchEstimator::Analyse(std::span<const float> frame) {
  if (frame.size() < static_cast<std::size_t>(frame_)) throw std::invalid_argument("frame too short");
  Reset();
  std::vector<TPitchFrame> frames;
  Feed(frame.first(static_cast<std::size_t>(frame_)), frames);
  const std::vector<float> tail(static_cast<std::size_t>(decimator_.HalfLength()) + 1, 0.0f);
  Feed(tail, frames);
  Reset();
  return frames.empty() ? TPitchFrame{} : frames.front();
}

}  // namespace tavro
