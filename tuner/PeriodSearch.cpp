#include "tuner/PeriodSearch.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <stdexcept>

#include "tuner/FftwPlanLock.h"

namespace tavro {

TPeriodSearch::TPeriodSearch(int window, int minLag, int maxLag)
    : window_(window), minLag_(minLag), maxLag_(maxLag), fftSize_(1) {
  if (window < 1 || minLag < 2 || maxLag <= minLag) throw std::invalid_argument("bad period search sizes");
  // The correlation of the window with the whole frame for lags up to
  // maxLag never wraps around when the transform holds the frame.
  while (fftSize_ < FrameLength()) fftSize_ *= 2;
  const auto n = static_cast<std::size_t>(fftSize_);
  timeA_ = fftwf_alloc_real(n);
  timeB_ = fftwf_alloc_real(n);
  spectrumA_ = fftwf_alloc_complex(n / 2 + 1);
  spectrumB_ = fftwf_alloc_complex(n / 2 + 1);
  if (!timeA_ || !timeB_ || !spectrumA_ || !spectrumB_) {
    fftwf_free(timeA_);
    fftwf_free(timeB_);
    fftwf_free(spectrumA_);
    fftwf_free(spectrumB_);
    throw std::bad_alloc();
  }
  {
    const std::lock_guard lock(FftwPlanLock());
    forwardA_ = fftwf_plan_dft_r2c_1d(fftSize_, timeA_, spectrumA_, FFTW_ESTIMATE);
    forwardB_ = fftwf_plan_dft_r2c_1d(fftSize_, timeB_, spectrumB_, FFTW_ESTIMATE);
    inverse_ = fftwf_plan_dft_c2r_1d(fftSize_, spectrumA_, timeA_, FFTW_ESTIMATE);
  }
  energy_.resize(static_cast<std::size_t>(FrameLength()) + 1);
  aperiodicity_.assign(static_cast<std::size_t>(maxLag_) + 2, 1.0);
}

TPeriodSearch::~TPeriodSearch() {
  {
    const std::lock_guard lock(FftwPlanLock());
    fftwf_destroy_plan(forwardA_);
    fftwf_destroy_plan(forwardB_);
    fftwf_destroy_plan(inverse_);
  }
  fftwf_free(timeA_);
  fftwf_free(timeB_);
  fftwf_free(spectrumA_);
  fftwf_free(spectrumB_);
}

void TPeriodSearch::Compute(std::span<const float> frame) {
  const auto length = static_cast<std::size_t>(FrameLength());
  const auto n = static_cast<std::size_t>(fftSize_);
  const auto w = static_cast<std::size_t>(window_);
  // r(tau) = sum over the window of x[t] x[t + tau]: the window against the frame.
  std::fill(timeA_, timeA_ + n, 0.0f);
  std::copy(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(w), timeA_);
  std::fill(timeB_, timeB_ + n, 0.0f);
  std::copy(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length), timeB_);
  fftwf_execute(forwardA_);
  fftwf_execute(forwardB_);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    // conj(A) * B
    const float re = spectrumA_[k][0] * spectrumB_[k][0] + spectrumA_[k][1] * spectrumB_[k][1];
    const float im = spectrumA_[k][0] * spectrumB_[k][1] - spectrumA_[k][1] * spectrumB_[k][0];
    spectrumA_[k][0] = re;
    spectrumA_[k][1] = im;
  }
  fftwf_execute(inverse_);  // timeA_ = n * r
  energy_[0] = 0.0;
  for (std::size_t t = 0; t < length; ++t)
    energy_[t + 1] = energy_[t] + static_cast<double>(frame[t]) * frame[t];
  const double e0 = energy_[w];
  const double scale = 1.0 / static_cast<double>(n);
  for (int tau = 0; tau <= maxLag_; ++tau) {
    const auto u = static_cast<std::size_t>(tau);
    const double eTau = energy_[u + w] - energy_[u];
    const double m = e0 + eTau;
    const double d = std::max(0.0, m - 2.0 * scale * timeA_[u]);
    aperiodicity_[u] = m > 0.0 ? d / m : 1.0;
  }
  aperiodicity_[static_cast<std::size_t>(maxLag_) + 1] = 2.0;
}

int TPeriodSearch::FindTroughNear(double lag) const {
  // The trough within 6 % (about a semitone) of lag, the lowest if several.
  int best = -1;
  for (const int tau : troughs_)
    if (std::abs(tau - lag) <= 0.06 * lag + 1.0 &&
        (best < 0 || aperiodicity_[static_cast<std::size_t>(tau)] < aperiodicity_[static_cast<std::size_t>(best)]))
      best = tau;
  return best;
}

double TPeriodSearch::RefinedAperiodicity(std::span<const float> frame, int tau) {
  // The window, shortened so that the interpolation stays inside the frame.
  const auto start = static_cast<std::size_t>(TPeriodRefine::kHalfTaps);
  const auto window = static_cast<std::size_t>(window_ - 2 * TPeriodRefine::kHalfTaps - 2);
  const TPeriodRefine::TResult result = refine_.Refine(frame, start, window, tau, 1);
  const auto shift = static_cast<std::size_t>(std::lround(result.Lag));
  const double m = (energy_[start + window] - energy_[start]) + (energy_[start + shift + window] - energy_[start + shift]);
  return m > 0.0 ? result.Difference / m : 1.0;
}

std::optional<TPeriodCandidate> TPeriodSearch::Search(std::span<const float> frame) {
  if (frame.size() < static_cast<std::size_t>(FrameLength())) throw std::invalid_argument("frame too short");
  Compute(frame);
  if (energy_[static_cast<std::size_t>(FrameLength())] < kSilentMeanSquare * FrameLength()) return std::nullopt;
  const auto a = [this](int tau) { return aperiodicity_[static_cast<std::size_t>(tau)]; };

  troughs_.clear();
  int best = -1;
  for (int tau = minLag_; tau <= maxLag_; ++tau) {
    if (!(a(tau) < a(tau - 1) && a(tau) <= a(tau + 1))) continue;
    troughs_.push_back(tau);
    if (best < 0 || a(tau) < a(best)) best = tau;
  }
  if (best < 0 || a(best) > kVoicedAperiodicity) return std::nullopt;

  int chosen = best;
  for (const int tau : troughs_)
    if (a(tau) <= a(best) + kNearBest) {
      chosen = tau;
      break;
    }
  // A much more periodic trough at a multiple of the chosen lag.
  for (int multiple = 2; multiple <= 4 && multiple * chosen <= maxLag_ + 1; ++multiple) {
    const int other = FindTroughNear(static_cast<double>(multiple) * chosen);
    if (other < 0 || a(other) >= a(chosen) || a(chosen) <= kOctaveFloor) continue;
    const double refinedChosen = RefinedAperiodicity(frame, chosen);
    if (refinedChosen > kOctaveFloor && RefinedAperiodicity(frame, other) < kOctaveRatio * refinedChosen) {
      chosen = other;
      multiple = 1;  // look again from the new lag
    }
  }
  // Parabolic vertex through the trough and its neighbours.
  const double left = a(chosen - 1), mid = a(chosen), right = a(chosen + 1);
  const double curvature = left - 2.0 * mid + right;
  double offset = curvature > 0.0 ? 0.5 * (left - right) / curvature : 0.0;
  offset = std::clamp(offset, -0.5, 0.5);
  return TPeriodCandidate{chosen + offset, mid};
}

}  // namespace tavro
