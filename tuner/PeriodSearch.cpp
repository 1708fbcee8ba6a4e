/*
 * Finds the period of one frame in steps. Compute fills aperiodicity_ from an FFT autocorrelation
 * and the prefix sums of x^2 in energy_. Search then collects troughs, picks the shortest
 * qualifying one, applies the octave guard and the depth test, and interpolates a vertex.
 * Remeasure reuses energy_ from the latest Compute, so it is only valid inside the same Search.
 * The FFT buffers and plans are members reused on every call, so one instance serves one caller at
 * a time.
 */
#include "tuner/PeriodSearch.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <stdexcept>

#include "tuner/FftwPlanLock.h"

namespace tavro {

TPeriodSearch::TPeriodSearch(int frameLength, int minLag, int maxLag)
    : frameLength_(frameLength), minLag_(minLag), maxLag_(maxLag), fftSize_(1) {
  if (minLag < 2 || maxLag <= minLag || frameLength <= maxLag) throw std::invalid_argument("bad period search sizes");
  // The autocorrelation up to maxLag never wraps around in a transform that
  // holds the frame and maxLag zeros.
  while (fftSize_ < frameLength_ + maxLag_) fftSize_ *= 2;
  // fftSize_ is the smallest power of two at least frameLength + maxLag. For example, 1024 and 400
  // give 2048.
  const auto n = static_cast<std::size_t>(fftSize_);
  time_ = fftwf_alloc_real(n);
  spectrum_ = fftwf_alloc_complex(n / 2 + 1);
  // A throwing constructor runs no destructor, so both buffers are released here.
  if (!time_ || !spectrum_) {
    fftwf_free(time_);
    fftwf_free(spectrum_);
    throw std::bad_alloc();
  }
  {
    const std::lock_guard lock(FftwPlanLock());
    forward_ = fftwf_plan_dft_r2c_1d(fftSize_, time_, spectrum_, FFTW_ESTIMATE);
    inverse_ = fftwf_plan_dft_c2r_1d(fftSize_, spectrum_, time_, FFTW_ESTIMATE);
  }
  energy_.resize(static_cast<std::size_t>(frameLength_) + 1);
  // a at maxLag + 2 lags (0 through maxLag + 1), reading 1 (noise) until the first Compute.
  aperiodicity_.assign(static_cast<std::size_t>(maxLag_) + 2, 1.0);
}

TPeriodSearch::~TPeriodSearch() {
  {
    const std::lock_guard lock(FftwPlanLock());
    fftwf_destroy_plan(forward_);
    fftwf_destroy_plan(inverse_);
  }
  fftwf_free(time_);
  fftwf_free(spectrum_);
}

void TPeriodSearch::Compute(std::span<const float> frame) {
  const auto length = static_cast<std::size_t>(frameLength_);
  const auto n = static_cast<std::size_t>(fftSize_);
  // r(tau) = sum x[t] x[t + tau]: the frame's autocorrelation, |X|^2 back.
  std::copy(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length), time_);
  std::fill(time_ + length, time_ + n, 0.0f);
  fftwf_execute(forward_);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    // Each bin becomes |X|^2 with zero imaginary part. The unnormalised inverse then gives n times
    // the autocorrelation.
    spectrum_[k][0] = spectrum_[k][0] * spectrum_[k][0] + spectrum_[k][1] * spectrum_[k][1];
    spectrum_[k][1] = 0.0f;
  }
  fftwf_execute(inverse_);  // time_ = n * r
  energy_[0] = 0.0;
  // energy_[t] is the sum of squares of the first t samples, so any window's energy is one
  // subtraction.
  for (std::size_t t = 0; t < length; ++t) energy_[t + 1] = energy_[t] + static_cast<double>(frame[t]) * frame[t];
  const double scale = 1.0 / static_cast<double>(n);
  for (int tau = 0; tau <= maxLag_; ++tau) {
    const auto u = static_cast<std::size_t>(tau);
    // m is the energy of x[0 .. length - tau) plus that of x[tau .. length), and m - 2r equals sum
    // (x[t] - x[t + tau])^2. At tau = 0, m = 2E and r = E, so a = 0. The max only absorbs negative
    // rounding.
    const double m = energy_[length - u] + (energy_[length] - energy_[u]);
    const double d = std::max(0.0, m - 2.0 * scale * time_[u]);
    aperiodicity_[u] = m > 0.0 ? d / m : 1.0;
  }
  aperiodicity_[static_cast<std::size_t>(maxLag_) + 1] = 2.0;
}

int TPeriodSearch::FindTroughNear(double lag) const {
  // The trough within 6 % (about a semitone) of lag, the lowest if several.
  int best = -1;
  // The tolerance grows with the lag: for lag 100 it is 7 samples.
  for (const int tau : troughs_)
    if (std::abs(tau - lag) <= 0.06 * lag + 1.0 && (best < 0 || At(tau) < At(best))) best = tau;
  return best;
}

double TPeriodSearch::Remeasure(std::span<const float> frame, int tau) {
  // Every pair of samples tau apart in the frame, less the margins the
  // interpolation needs.
  const auto start = static_cast<std::size_t>(TPeriodRefine::kHalfTaps);
  // The window leaves kHalfTaps samples before start and enough after start + window + tau + 1 for
  // the interpolation. For a 1024-sample frame and tau 200, that gives 797 samples.
  const int window = frameLength_ - tau - 2 * TPeriodRefine::kHalfTaps - 3;
  // With fewer than 8 pairs, the coarse value stands.
  if (window < 8) return At(tau);
  const auto w = static_cast<std::size_t>(window);
  const TPeriodRefine::TResult result = refine_.Refine(frame, start, w, tau, 1, true);
  const auto shift = static_cast<std::size_t>(std::lround(result.Lag));
  // The normaliser is a's own denominator, taken over the two windows at the rounded refined lag.
  const double m = (energy_[start + w] - energy_[start]) + (energy_[start + shift + w] - energy_[start + shift]);
  return m > 0.0 ? result.Difference / m : 1.0;
}

std::optional<TPeriodCandidate> TPeriodSearch::Search(std::span<const float> frame) {
  if (frame.size() < static_cast<std::size_t>(frameLength_)) throw std::invalid_argument("frame too short");
  Compute(frame);
  // A mean square below kSilentMeanSquare over the frame counts as silence.
  if (energy_[static_cast<std::size_t>(frameLength_)] < kSilentMeanSquare * frameLength_) return std::nullopt;

  troughs_.clear();
  int best = -1;
  for (int tau = minLag_; tau < maxLag_; ++tau) {
    // A trough is strictly below its left neighbour and not above its right one, so a flat bottom
    // counts once, at its left end.
    if (!(At(tau) < At(tau - 1) && At(tau) <= At(tau + 1))) continue;
    // The ceiling falls linearly with the lag: at half of maxLag it is 0.5 - 0.3 * 0.5 = 0.35.
    if (At(tau) > kVoicedShortLag + (kVoicedLongLag - kVoicedShortLag) * tau / maxLag_) continue;
    troughs_.push_back(tau);
    if (best < 0 || At(tau) < At(best)) best = tau;
  }
  if (best < 0) return std::nullopt;

  int chosen = best;
  // With the best trough at 0.05, the threshold is max(0.25, 0.17) = 0.25. With the best at 0.2,
  // it is 0.32.
  const double threshold = std::max(kPeriodic, At(best) + kNearBest);
  // troughs_ holds troughs in rising lag order, so the first match is the shortest. Only troughs
  // shorter than the best, and no higher than kRemeasureCeiling, pay for a remeasurement.
  for (const int tau : troughs_)
    if (At(tau) <= threshold ||
        (tau < best && At(tau) <= kRemeasureCeiling && Remeasure(frame, tau) <= threshold)) {
      chosen = tau;
      break;
    }
  // The octave trap: a far more periodic trough at twice the lag.
  for (;;) {
    // The loop may double more than once. Each step needs a strictly lower a at a longer lag, so
    // it ends.
    const int other = FindTroughNear(2.0 * chosen);
    if (other < 0 || At(other) >= At(chosen) || At(chosen) <= kOctaveFloor) break;
    const double atChosen = Remeasure(frame, chosen);
    if (!(atChosen > kOctaveFloor && Remeasure(frame, other) < kOctaveRatio * atChosen)) break;
    chosen = other;
  }
  double rise = 0.0;
  // The highest a from minLag - 1 up to the chosen lag. For example, a peak of 0.9 over a trough
  // at 0.1 passes, while noise drifting from 0.7 to 0.5 fails.
  for (int tau = minLag_ - 1; tau < chosen; ++tau) rise = std::max(rise, At(tau));
  if (rise - At(chosen) < kDepth) return std::nullopt;

  // Parabolic vertex through the trough and its neighbours.
  const double left = At(chosen - 1), mid = At(chosen), right = At(chosen + 1);
  const double curvature = left - 2.0 * mid + right;
  // For neighbours 0.4, 0.1 and 0.2, the curvature is 0.4 and the offset is 0.25. The offset is
  // clamped to half a sample, and the returned aperiodicity is the trough's sampled value, not the
  // vertex's.
  const double offset = curvature > 0.0 ? std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5) : 0.0;
  return TPeriodCandidate{chosen + offset, mid};
}

}  // namespace tavro
