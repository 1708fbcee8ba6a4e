#pragma once
// The coarse period search of one frame: the normalised square difference
// function of the McLeod pitch method (the YIN difference over every pair of
// samples tau apart in the frame), computed through FFTW, and the choice of
// the period among its troughs with guards against octave errors and noise.
//
// For lags tau in [MinLag, MaxLag] and t in [0, FrameLength - tau):
//   a(tau) = sum (x[t] - x[t + tau])^2 / sum (x[t]^2 + x[t + tau]^2)
// a is 0 exactly at the period of a periodic signal whatever its harmonics,
// 1 for noise; an amplitude decay barely moves it. Every pair in the frame
// counts, so a note that fills only the frame's last part is read already.
//
// Choice, among the troughs (local minima) of a:
//  - a trough counts when a is below kVoicedShortLag at the shortest lags,
//    falling linearly to kVoicedLongLag at MaxLag (long lags compare fewer
//    pairs, so noise dips deeper there); no trough: no pitch;
//  - the period is the shortest trough with a at most kPeriodic or within
//    kNearBest of the best trough, so a multiple of the period is not taken
//    for it (a trough that falls short by the coarse lag grid alone is
//    measured again at its exact minimum on the interpolated frame);
//  - an octave-trap guard: when a at twice that lag is below kOctaveRatio
//    of a at the lag (both at their exact minima), and a at the lag is above
//    kOctaveFloor, the double lag is the period: a weak fundamental with weak
//    odd harmonics under a strong second harmonic makes half the period look
//    nearly periodic, but far less than the period itself;
//  - the period's trough must lie kDepth below the highest a at shorter
//    lags: periodic frames swing, noise of low frequencies only drifts.
//
// Core: no Qt. Used by TPitchEstimator.
#include <fftw3.h>

#include <optional>
#include <span>
#include <vector>

#include "tuner/PeriodRefine.h"

namespace tavro {

struct TPeriodCandidate {
  double Lag = 0.0;           // samples at the search's rate, fractional (parabolic vertex)
  double Aperiodicity = 1.0;  // a at the chosen trough, 0..2
};

class TPeriodSearch {
 public:
  // frameLength: samples per frame, > maxLag; 2 <= minLag < maxLag.
  TPeriodSearch(int frameLength, int minLag, int maxLag);
  ~TPeriodSearch();
  TPeriodSearch(const TPeriodSearch&) = delete;
  TPeriodSearch& operator=(const TPeriodSearch&) = delete;

  int FrameLength() const { return frameLength_; }
  int MinLag() const { return minLag_; }
  int MaxLag() const { return maxLag_; }

  // The period of frame (FrameLength() samples), or nothing for silence,
  // noise and frames without a clear period.
  std::optional<TPeriodCandidate> Search(std::span<const float> frame);

  static constexpr double kVoicedShortLag = 0.5;
  static constexpr double kVoicedLongLag = 0.2;
  static constexpr double kPeriodic = 0.25;
  static constexpr double kNearBest = 0.12;
  static constexpr double kRemeasureCeiling = 0.6;
  static constexpr double kOctaveFloor = 0.05;
  static constexpr double kOctaveRatio = 0.1;
  static constexpr double kDepth = 0.3;
  static constexpr double kSilentMeanSquare = 1e-9;  // about -90 dBFS

 private:
  void Compute(std::span<const float> frame);
  double At(int tau) const { return aperiodicity_[static_cast<std::size_t>(tau)]; }
  int FindTroughNear(double lag) const;
  // a at the exact minimum near tau, on the interpolated frame.
  double Remeasure(std::span<const float> frame, int tau);

  int frameLength_, minLag_, maxLag_, fftSize_;
  float* time_ = nullptr;
  fftwf_complex* spectrum_ = nullptr;  // fftSize_ / 2 + 1 bins
  fftwf_plan forward_ = nullptr;
  fftwf_plan inverse_ = nullptr;
  std::vector<double> energy_;        // prefix sums of x^2
  std::vector<double> aperiodicity_;  // a(tau), tau = 0..maxLag_ + 1
  std::vector<int> troughs_;
  TPeriodRefine refine_;
};

}  // namespace tavro
