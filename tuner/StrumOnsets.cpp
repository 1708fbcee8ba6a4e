#include "tuner/StrumOnsets.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>

#include "tuner/FftwPlanLock.h"

namespace tavro {

namespace {

constexpr double kFrameSeconds = 0.023;
constexpr double kLowestHz = 60.0;      // bands summed by the flux
constexpr double kHighestHz = 5000.0;
constexpr double kFloor = 1e-4;          // magnitude floor (about -80 dB of full scale) before the logarithm
constexpr double kRecentSeconds = 0.3;  // the mean the flux is compared with
constexpr double kRise = 0.35;          // an attack's flux lies this far (mean nats per band) above that mean
constexpr double kRetriggerSeconds = 0.03;

}  // namespace

TStrumOnsets::TStrumOnsets(double rate) : rate_(rate) {
  frame_ = 64;
  while (static_cast<double>(frame_) < kFrameSeconds * rate * 0.75) frame_ *= 2;
  hop_ = frame_ / 4;
  const auto n = static_cast<std::size_t>(frame_);
  {
    const std::lock_guard lock(FftwPlanLock());
    time_ = fftwf_alloc_real(n);
    spectrum_ = fftwf_alloc_complex(n / 2 + 1);
    if (time_ == nullptr || spectrum_ == nullptr) {
      fftwf_free(time_);
      fftwf_free(spectrum_);
      throw std::bad_alloc();
    }
    plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(n), time_, spectrum_, FFTW_ESTIMATE);
  }
  window_.resize(n);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / static_cast<double>(n)));
    sum += window_[i];
  }
  for (float& w : window_) w = static_cast<float>(w * 2.0 / sum);
  lowBin_ = std::max<std::size_t>(1, static_cast<std::size_t>(kLowestHz * static_cast<double>(n) / rate));
  highBin_ = std::min(n / 2, static_cast<std::size_t>(kHighestHz * static_cast<double>(n) / rate));
  previous_.assign(n / 2 + 1, static_cast<float>(std::log(kFloor)));
}

TStrumOnsets::~TStrumOnsets() {
  const std::lock_guard lock(FftwPlanLock());
  fftwf_destroy_plan(plan_);
  fftwf_free(time_);
  fftwf_free(spectrum_);
}

double TStrumOnsets::Flux(std::span<const float> frame) {
  for (std::size_t i = 0; i < window_.size(); ++i) time_[i] = window_[i] * frame[i];
  fftwf_execute(plan_);
  double flux = 0.0;
  for (std::size_t k = lowBin_; k <= highBin_; ++k) {
    const float re = spectrum_[k][0], im = spectrum_[k][1];
    const float level = std::log(static_cast<float>(kFloor) + std::sqrt(re * re + im * im));
    flux += std::max(0.0f, level - previous_[k]);
    previous_[k] = level;
  }
  return flux / static_cast<double>(highBin_ - lowBin_ + 1);
}

std::optional<double> TStrumOnsets::Step(std::span<const float> frame) {
  if (frame.size() < static_cast<std::size_t>(frame_)) throw std::invalid_argument("short onset frame");
  const double flux = Flux(frame);
  std::optional<double> onset;
  // The frame before this one is a peak when it beats both neighbours and
  // the mean of the frames before it.
  const std::size_t recentFrames = std::max<std::size_t>(4, static_cast<std::size_t>(kRecentSeconds * rate_ / static_cast<double>(hop_)));
  if (recent_.size() == 1) {
    // The stream's first frame, after the silence the stream starts from:
    // an attack when it beats the frame after it. It sounded from the start.
    if (recent_.back() >= flux && recent_.back() > kRise) {
      onset = 0.0;
      lastOnset_ = 0.0;
    }
  } else if (recent_.size() >= 2) {
    const double candidate = recent_.back();
    const double before = recent_[recent_.size() - 2];
    const double mean = std::accumulate(recent_.begin(), recent_.end() - 1, 0.0) / static_cast<double>(recent_.size() - 1);
    if (candidate > before && candidate >= flux && candidate > mean + kRise) {
      // The attack lies about three quarters into the peak frame: the
      // flux jumps as soon as its loud samples enter the window.
      const double at = static_cast<double>((index_ - 1) * hop_) + 0.75 * static_cast<double>(frame_);
      if (at - lastOnset_ >= kRetriggerSeconds * rate_) {
        onset = at;
        lastOnset_ = at;
      }
    }
  }
  recent_.push_back(flux);
  while (recent_.size() > recentFrames) recent_.pop_front();
  ++index_;
  return onset;
}

}  // namespace tavro
