#pragma once
// The coarse period search of one frame: the difference function of the
// YIN method, normalised as in the McLeod pitch method, computed through
// FFTW, and the choice of the period among its troughs with guards against
// octave errors.
//
// For lags tau in [MinLag, MaxLag] and the window t in [0, Window):
//   d(tau) = sum (x[t] - x[t + tau])^2
//   a(tau) = d(tau) / (sum x[t]^2 + sum x[t + tau]^2)     (0: periodic, 1: noise)
// a(tau) is 0 exactly at the period of a periodic signal, whatever its
// harmonics; an amplitude decay barely moves it.
//
// Choice: the trough with the lowest a is the best; the period is the
// shortest trough nearly as periodic (a within kNearBest of the best), so a
// multiple of the period is never taken for it; then a trough near 2, 3 or 4
// times that lag that is much more periodic (a below kOctaveRatio of it)
// takes its place (compared at the exact minima, on the interpolated frame,
// and only when the chosen lag is not already periodic: a above
// kOctaveFloor): a weak fundamental under a strong second harmonic makes
// half the period look nearly periodic, but not as periodic as the period.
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
  // window: samples compared per lag (> 0); minLag >= 2; maxLag > minLag.
  TPeriodSearch(int window, int minLag, int maxLag);
  ~TPeriodSearch();
  TPeriodSearch(const TPeriodSearch&) = delete;
  TPeriodSearch& operator=(const TPeriodSearch&) = delete;

  int FrameLength() const { return window_ + maxLag_; }
  int Window() const { return window_; }
  int MinLag() const { return minLag_; }
  int MaxLag() const { return maxLag_; }

  // The period of frame (FrameLength() samples), or nothing when no trough is
  // periodic enough (a above kVoicedAperiodicity) or the frame is silent.
  std::optional<TPeriodCandidate> Search(std::span<const float> frame);

  // a(tau) of the last searched frame, indexed by tau (0..MaxLag); for tests
  // and diagnostics.
  std::span<const double> Aperiodicity() const { return aperiodicity_; }

  static constexpr double kVoicedAperiodicity = 0.35;
  static constexpr double kNearBest = 0.12;
  static constexpr double kOctaveRatio = 0.45;
  static constexpr double kOctaveFloor = 0.01;  // a below this is periodic enough to keep
  static constexpr double kSilentMeanSquare = 1e-9;  // about -90 dBFS

 private:
  void Compute(std::span<const float> frame);
  int FindTroughNear(double lag) const;
  // a at the exact minimum near tau, on the interpolated frame.
  double RefinedAperiodicity(std::span<const float> frame, int tau);

  int window_, minLag_, maxLag_, fftSize_;
  float* timeA_ = nullptr;
  float* timeB_ = nullptr;
  fftwf_complex* spectrumA_ = nullptr;  // fftSize_ / 2 + 1 bins
  fftwf_complex* spectrumB_ = nullptr;
  fftwf_plan forwardA_ = nullptr;
  fftwf_plan forwardB_ = nullptr;
  fftwf_plan inverse_ = nullptr;
  std::vector<double> energy_;        // prefix sums of x^2
  std::vector<double> aperiodicity_;  // a(tau), tau = 0..maxLag_
  std::vector<int> troughs_;
  TPeriodRefine refine_;
};

}  // namespace tavro
