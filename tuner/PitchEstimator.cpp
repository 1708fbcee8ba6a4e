#include "tuner/PitchEstimator.h"

#include <algorithm>
#include <array>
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
// The partials measured: at most this many, below this frequency in cycles
// per decimated sample (the decimator's pass band).
constexpr int kMaxPartials = 6;
constexpr double kPartialBand = 0.4;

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
  partials_ = std::make_unique<TPartialPhase>(search_->FrameLength() - 1);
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
  double coarseEnergy = 0.0;
  for (const float x : coarseFrame) coarseEnergy += static_cast<double>(x) * x;
  const double coarsePower = coarseEnergy / static_cast<double>(coarseFrame.size());
  if (AboveRange(frameStart, coarseFrame, coarsePower, candidate->Lag)) return result;

  double hz = 0.0;
  if (const std::optional<double> fine = FineFromPartials(coarseFrame, coarsePower, candidate->Lag))
    hz = *fine * sampleRate_ / factor;
  else
    hz = sampleRate_ / FineFromPeriod(frameStart, candidate->Lag * factor);
  if (hz < kSearchLowestHz || hz > kSearchHighestHz) return result;
  result.Hz = hz;
  result.Clarity = std::clamp(1.0 - candidate->Aperiodicity, 0.0, 1.0);
  return result;
}

bool TPitchEstimator::AboveRange(std::int64_t frameStart, std::span<const float> coarse, double coarsePower,
                                 double period) {
  // The share of the frame's power that the decimated band holds.
  double inputEnergy = 0.0;
  const auto input = std::span<const float>(input_).subspan(static_cast<std::size_t>(frameStart - inputBase_),
                                                            static_cast<std::size_t>(frame_));
  for (const float x : input) inputEnergy += static_cast<double>(x) * x;
  const double inputPower = inputEnergy / static_cast<double>(input.size());
  if (coarsePower < kInBandShare * inputPower) return true;

  // A period that holds m periods of a tone above the range: its partials
  // off the multiples of m are (nearly) missing.
  const double searchRate = sampleRate_ / decimator_.Factor();
  if (2.0 * searchRate / period <= kSearchHighestHz) return false;
  // The period to a small fraction of a sample (the upper partials are
  // measured at its multiples), over the whole decimated frame.
  const auto halfTaps = static_cast<std::size_t>(TPeriodRefine::kHalfTaps);
  const auto window = static_cast<std::int64_t>(coarse.size()) - static_cast<std::int64_t>(std::ceil(period)) -
                      2 * TPeriodRefine::kHalfTaps - 3;
  if (window >= 8) {
    const double refined = refine_.Refine(coarse, halfTaps, static_cast<std::size_t>(window), period, 1).Lag;
    if (std::abs(refined - period) <= 1.0) period = refined;
  }
  const double frequency = 1.0 / period;  // cycles per decimated sample
  const int count = std::min(kMaxPartials, static_cast<int>(0.5 / frequency));
  std::array<double, kMaxPartials + 1> power{};
  double total = 0.0;
  for (int k = 1; k <= count; ++k) {
    power[static_cast<std::size_t>(k)] = partials_->Measure(coarse, k * frequency, 0.5 * frequency).Power;
    total += power[static_cast<std::size_t>(k)];
  }
  for (int m = 2; m <= count; ++m) {
    if (m * frequency * searchRate <= kSearchHighestHz) continue;
    double off = 0.0;
    for (int k = 1; k <= count; ++k)
      if (k % m != 0) off += power[static_cast<std::size_t>(k)];
    if (total > 0.0 && off <= kSubharmonicShare * total) return true;
  }
  return false;
}

std::optional<double> TPitchEstimator::FineFromPartials(std::span<const float> coarse, double coarsePower,
                                                        double period) {
  const double frequency = 1.0 / period;  // cycles per decimated sample
  if (frequency * partials_->Length() < kLowestPartialBins) return std::nullopt;
  const double weak = kWeakPartial * coarsePower;
  // The first partial, or the strongest of the next ones when it is weak.
  TPartialPhase::TPartial best = partials_->Measure(coarse, frequency);
  int bestNumber = 1;
  if (best.Power < weak) {
    const int count = std::min(kMaxPartials, static_cast<int>(kPartialBand / frequency));
    for (int k = 2; k <= count; ++k) {
      const TPartialPhase::TPartial partial = partials_->Measure(coarse, k * frequency);
      if (partial.Power > best.Power) {
        best = partial;
        bestNumber = k;
      }
    }
    if (best.Power < weak) return std::nullopt;
  }
  const double fine = best.Frequency / bestNumber;
  // A partial that strays far from the period found is not that period's.
  if (!(std::abs(std::log2(fine / frequency)) * 1200.0 <= kFineAgreementCents)) return std::nullopt;
  return fine;
}

double TPitchEstimator::FineFromPeriod(std::int64_t frameStart, double coarseLag) {
  // The fine search's samples lie in the middle of the frame.
  const int radius = decimator_.Factor();
  const std::int64_t margin = TPeriodRefine::kHalfTaps + radius + 2;
  const auto lagCeil = static_cast<std::int64_t>(std::ceil(coarseLag));
  const std::int64_t window =
      std::min<std::int64_t>(frame_ - lagCeil - 2 * margin, std::max(std::llround(kRefinePeriods * coarseLag),
                                                                     std::llround(kRefineSeconds * sampleRate_)));
  if (window <= 0 || coarseLag <= 2.0 + radius) return coarseLag;
  const std::int64_t used = window + lagCeil;
  const std::int64_t start = frameStart + (frame_ - used) / 2;
  const double refined = refine_.Refine(input_, static_cast<std::size_t>(start - inputBase_),
                                        static_cast<std::size_t>(window), coarseLag, radius)
                             .Lag;
  return std::abs(refined - coarseLag) <= radius + 1.0 ? refined : coarseLag;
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
