#pragma once
// The tuner's pitch estimator: mono float audio in, one frame out every hop
// (at most 25 ms apart), each frame with either no pitch or its fundamental
// frequency, 30 Hz to 1.6 kHz, at any input rate from 8 kHz to 96 kHz.
//
// Per frame, in three stages:
//  1. Coarse (TPeriodSearch): the normalised difference function on the
//     signal decimated to about 11 kHz (TDecimator), which picks the period
//     among its troughs with guards against octave errors and decides
//     whether the frame has a pitch at all (silence and noise have none).
//  2. Range: a frame has no pitch when its strongest periodicity lies above
//     the range, where the search cannot see it: when less than
//     kInBandShare of its power lies in the decimated band (a tone above
//     about 4.4 kHz), or when the partials of the period found that are not
//     multiples of some m hold at most kSubharmonicShare of the partials'
//     power while m times its frequency lies above the search's range (a
//     2400 Hz sine, whose second "partial" of 1200 Hz is all there is).
//  3. Fine: the frequency of the first partial alone (TPartialPhase) on the
//     decimated frame, which partials that are not whole multiples of the
//     fundamental (aliased lines, a stiff string's sharp upper partials,
//     noise) leave alone; a fundamental that holds less than kWeakPartial
//     of the frame's power gives way to the strongest of the next partials
//     (its frequency divided by its number). Below kLowestPartialBins bins
//     of the frame (about 70 Hz), where the partials' main lobes meet, and
//     when the partials are all weak: the difference function's minimum
//     near the period at the input's own rate on a band-limited
//     interpolation (TPeriodRefine); also when the partial strays more
//     than a few tens of cents from the coarse period (a note's attack).
//
// Streaming: Feed() takes blocks of any size and appends every frame that
// is complete; frame k covers the input samples [k * HopSamples(),
// k * HopSamples() + FrameSamples()) and its centre is at
// CentreSeconds = (k * HopSamples() + FrameSamples() / 2) / SampleRate().
// The same object serves tavro-scan --pitch (a whole file) and the Tuner
// window (a live capture). Core: no Qt. Not thread-safe: one thread feeds it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tuner/Decimator.h"
#include "tuner/PartialPhase.h"
#include "tuner/PeriodRefine.h"
#include "tuner/PeriodSearch.h"

namespace tavro {

inline constexpr double kLowestPitchHz = 30.0;     // the range the estimator covers
inline constexpr double kHighestPitchHz = 1600.0;
inline constexpr double kLowestSampleRate = 8000.0;
inline constexpr double kHighestSampleRate = 96000.0;
inline constexpr double kDefaultHopSeconds = 0.010;
inline constexpr double kLongestHopSeconds = 0.025;

struct TPitchFrame {
  double CentreSeconds = 0.0;  // the frame's centre, seconds from the first sample fed
  std::optional<double> Hz;    // the fundamental in Hz, or nothing (silence, noise, no clear pitch)
  double Clarity = 0.0;        // how periodic the frame is at that period, 0..1 (0 without a pitch)
};

class TPitchEstimator {
 public:
  // sampleRate: kLowestSampleRate..kHighestSampleRate; hopSeconds: 0.001 ..
  // kLongestHopSeconds (rounded to whole samples of the coarse search).
  // Throws std::invalid_argument outside those ranges.
  explicit TPitchEstimator(double sampleRate, double hopSeconds = kDefaultHopSeconds);

  double SampleRate() const { return sampleRate_; }
  std::int64_t HopSamples() const { return hop_; }
  std::int64_t FrameSamples() const { return frame_; }
  double HopSeconds() const { return static_cast<double>(hop_) / sampleRate_; }
  double FrameSeconds() const { return static_cast<double>(frame_) / sampleRate_; }
  // Centre of frame index (0, 1, ...) in seconds from the first sample fed.
  double CentreSeconds(std::int64_t index) const;

  // Adds samples (any count, values about -1..1) and appends every frame
  // that has become complete to frames, in order.
  void Feed(std::span<const float> samples, std::vector<TPitchFrame>& frames);

  // Forgets everything fed; the next sample fed is time 0 again.
  void Reset();

  // The pitch of one frame of FrameSamples() samples (a stateless use).
  TPitchFrame Analyse(std::span<const float> frame);

  static constexpr double kInBandShare = 0.1;        // of the frame's power, in the decimated band
  static constexpr double kSubharmonicShare = 0.025; // of the partials' power, off the multiples of m
  static constexpr double kWeakPartial = 0.01;       // of the frame's power, in one partial
  static constexpr double kLowestPartialBins = 5.0;  // the fundamental's bins of the frame, at least
  // The fine frequency from the partials stands when it lies this close,
  // in cents, to the coarse period's (which is within a few cents on a
  // steady tone). In a frame that a note fills only at its end, the
  // window's middle holds the note's first milliseconds, whose partials are
  // still settling, while the coarse search already reads the note from
  // every pair of samples: there the time-domain refinement decides.
  static constexpr double kFineAgreementCents = 20.0;

 private:
  void AnalyseReady(std::vector<TPitchFrame>& frames);
  TPitchFrame AnalyseAt(std::int64_t frameStart);
  // Stage 2: whether the frame's strongest periodicity lies above the range;
  // coarse: the decimated frame, coarsePower: its mean square, period: the
  // coarse period in its samples.
  bool AboveRange(std::int64_t frameStart, std::span<const float> coarse, double coarsePower, double period);
  // Stage 3 on the partials: the fundamental in cycles per decimated sample,
  // or nothing when the time-domain refinement must decide.
  std::optional<double> FineFromPartials(std::span<const float> coarse, double coarsePower, double period);
  // The time-domain refinement at the input's rate: the period in input samples.
  double FineFromPeriod(std::int64_t frameStart, double coarseLag);
  void Trim();

  double sampleRate_;
  TDecimator decimator_;
  std::unique_ptr<TPeriodSearch> search_;
  TPeriodRefine refine_;
  std::unique_ptr<TPartialPhase> partials_;
  std::int64_t hop_ = 0;    // input samples between frames (a multiple of the decimation factor)
  std::int64_t frame_ = 0;  // input samples a frame covers
  // Input samples kept, input_[0] being sample inputBase_ (negative at the
  // start: the decimator's lead-in of zeros).
  std::vector<float> input_;
  std::int64_t inputBase_ = 0;
  std::int64_t inputEnd_ = 0;  // samples fed so far
  // Decimated samples kept, decimated_[0] being decimated sample decimatedBase_
  // (centred on input sample decimatedBase_ * factor).
  std::vector<float> decimated_;
  std::int64_t decimatedBase_ = 0;
  std::int64_t nextFrame_ = 0;
};

}  // namespace tavro
