/*
 * Finds a frame's spectral peaks in four steps. Analyse windows the frame with the Hann window
 * made once in the constructor, and AnalyseRecent builds a lopsided window for each call. Both
 * write into time_, zero-pad it to fftSize_ and hand over to Peaks. Peaks runs the FFTW plan,
 * works out bin powers, sets a noise floor band by band, keeps the local maxima that stand above
 * it, and then drops the peaks too far below the strongest. Plans are made and destroyed under
 * FftwPlanLock because FFTW's planner is not thread-safe. The results live in peaks_ until the
 * next call.
 */
#include "chords/SpectralPeaks.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <numbers>

#include "tuner/FftwPlanLock.h"

namespace tavro {

namespace {

// Noise-floor bands: half an octave wide; the floor is this quantile of the
// band's bin powers (a chord's partials fill far less than this share of a band).
constexpr double kBandOctaves = 0.5;
constexpr double kFloorQuantile = 0.25;
constexpr int kLeastBandBins = 8;  // the narrowest band, in bins beyond its first
// AnalyseRecent reads nothing from fewer samples.
constexpr int kLeastRecentSamples = 16;

// The smallest power of two at least twice the frame: 1000 samples gives 2048, and 4096 samples
// gives 8192.
int FftSizeFor(int frameSamples) {
  int n = 1;
  while (n < 2 * frameSamples) n *= 2;
  return n;
}

// Equal-tempered MIDI pitch, so 880 Hz gives 69 + 12 = 81.
double PitchOfHz(double hz) { return 69.0 + 12.0 * std::log2(hz / 440.0); }

}  // namespace

TSpectralPeaks::TSpectralPeaks(double sampleRate, int frameSamples)
    : rate_(sampleRate), frameSamples_(frameSamples), fftSize_(FftSizeFor(frameSamples)) {
  window_.resize(static_cast<std::size_t>(frameSamples_));
  for (int i = 0; i < frameSamples_; ++i) {
    // Sampled at bin midpoints (i + 0.5), so neither end weight is exactly zero.
    window_[static_cast<std::size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / frameSamples_));
    windowSum_ += window_[static_cast<std::size_t>(i)];
  }
  time_ = fftwf_alloc_real(static_cast<std::size_t>(fftSize_));
  spectrum_ = fftwf_alloc_complex(static_cast<std::size_t>(fftSize_ / 2 + 1));
  if (time_ == nullptr || spectrum_ == nullptr) {
    fftwf_free(time_);
    fftwf_free(spectrum_);
    throw std::bad_alloc();
  }
  {
    const std::lock_guard<std::mutex> lock(FftwPlanLock());
    plan_ = fftwf_plan_dft_r2c_1d(fftSize_, time_, spectrum_, FFTW_ESTIMATE);
  }
  std::fill(time_, time_ + fftSize_, 0.0f);
  power_.resize(static_cast<std::size_t>(fftSize_ / 2 + 1));
  floor_.resize(power_.size());
}

TSpectralPeaks::~TSpectralPeaks() {
  {
    const std::lock_guard<std::mutex> lock(FftwPlanLock());
    fftwf_destroy_plan(plan_);
  }
  fftwf_free(time_);
  fftwf_free(spectrum_);
}

std::span<const TSpectralPeak> TSpectralPeaks::Analyse(std::span<const float> frame) {
  // A shorter frame uses only its samples, and the rest of time_ stays zero.
  const int n = std::min(frameSamples_, static_cast<int>(frame.size()));
  for (int i = 0; i < n; ++i) time_[i] = frame[static_cast<std::size_t>(i)] * window_[static_cast<std::size_t>(i)];
  std::fill(time_ + n, time_ + fftSize_, 0.0f);
  return Peaks(windowSum_, kLeastBandBins);
}

std::span<const TSpectralPeak> TSpectralPeaks::AnalyseRecent(std::span<const float> recent) {
  const int n = std::min(frameSamples_, static_cast<int>(recent.size()));
  // Fewer than 16 samples give no peaks.
  if (n < kLeastRecentSamples) {
    peaks_.clear();
    return peaks_;
  }
  // A Hann half rising over the first kRecentRiseShare, another falling
  // over the rest.
  const double rise = kRecentRiseShare * n;
  // With n = 100, the window rises over 80 samples and falls over 20. Both halves reach 1 where
  // they meet, because cos(pi) is -1.
  const double fall = n - rise;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = i + 0.5;
    const double w = x < rise ? 0.5 - 0.5 * std::cos(std::numbers::pi * x / rise)
                              : 0.5 - 0.5 * std::cos(std::numbers::pi * (n - x) / fall);
    time_[i] = static_cast<float>(recent[static_cast<std::size_t>(i)] * w);
    sum += w;
  }
  std::fill(time_ + n, time_ + fftSize_, 0.0f);
  // The window's main lobe is about as wide as a Hann window's of its
  // length: 4 bins of an FFT of that length.
  const double lobe = 4.0 * fftSize_ / n;
  return Peaks(sum, std::max(kLeastBandBins, static_cast<int>(kRecentFloorLobes * lobe)));
}

std::span<const TSpectralPeak> TSpectralPeaks::Peaks(double windowSum, int leastBand) {
  peaks_.clear();
  fftwf_execute(plan_);

  const double binHz = rate_ / fftSize_;
  // At 48000 Hz and fftSize_ 8192, a bin is about 5.86 Hz, so first is 10 and last is 716.
  const int first = std::max(2, static_cast<int>(kLowestHz / binHz));
  const int last = std::min(fftSize_ / 2 - 2, static_cast<int>(std::min(kHighestHz, 0.45 * rate_) / binHz));
  if (last <= first + 2) return peaks_;
  // Powers are taken one bin beyond each end so that the neighbour tests at first and last are
  // defined.
  for (int k = first - 1; k <= last + 1; ++k) {
    const float re = spectrum_[k][0], im = spectrum_[k][1];
    power_[static_cast<std::size_t>(k)] = re * re + im * im;
  }

  // The noise floor, band by band.
  const double bandRatio = std::exp2(kBandOctaves);
  for (int lo = first; lo <= last;) {
    // Bands are half an octave or leastBand bins wide, whichever is more, and capped at last. With
    // leastBand 8, lo = 10 gives hi = 18 and lo = 100 gives hi = 141.
    const int hi = std::min(last, std::max(lo + leastBand, static_cast<int>(lo * bandRatio)));
    scratch_.assign(power_.begin() + lo, power_.begin() + hi + 1);
    // A copy is partially sorted so that power_ keeps its bin order. With 9 bins, index 2, the
    // third smallest, is the floor.
    const auto q = scratch_.begin() + static_cast<std::ptrdiff_t>(kFloorQuantile * static_cast<double>(scratch_.size() - 1));
    std::nth_element(scratch_.begin(), q, scratch_.end());
    std::fill(floor_.begin() + lo, floor_.begin() + hi + 1, *q);
    lo = hi + 1;
  }

  const double scale = 2.0 / windowSum;  // a full-scale sine's peak magnitude becomes 1
  double strongest = 0.0;
  for (int k = first; k <= last; ++k) {
    const float p = power_[static_cast<std::size_t>(k)];
    // Strict above the left bin but not below the right one: of two equal top bins, only the left
    // one is kept.
    if (p <= power_[static_cast<std::size_t>(k - 1)] || p < power_[static_cast<std::size_t>(k + 1)]) continue;
    // Requiring p > 0 also keeps the log below defined.
    if (p < kOverFloor * floor_[static_cast<std::size_t>(k)] || p <= 0.0f) continue;
    // Parabola through the log magnitudes of the three bins.
    const double a = 0.5 * std::log(std::max(power_[static_cast<std::size_t>(k - 1)], 1e-30f));
    const double b = 0.5 * std::log(p);
    const double c = 0.5 * std::log(std::max(power_[static_cast<std::size_t>(k + 1)], 1e-30f));
    // This is negative only for a true maximum; otherwise the peak stays on the bin centre.
    const double denominator = a - 2.0 * b + c;
    // With a = 0, b = 1 and c = 0.5, the denominator is -1.5, so the offset is 0.167 toward the
    // stronger neighbour.
    const double offset = denominator < 0.0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
    const double amplitude = std::exp(b - 0.25 * (a - c) * offset) * scale;
    peaks_.push_back({PitchOfHz((k + offset) * binHz), amplitude});
    strongest = std::max(strongest, amplitude);
  }
  // A range of 60 dB keeps peaks of at least 0.001 of the strongest. This runs after the loop
  // because the strongest peak is known only at the end.
  const double least = strongest * std::pow(10.0, -kRangeDb / 20.0);
  std::erase_if(peaks_, [least](const TSpectralPeak& peak) { return peak.Amplitude < least; });
  return peaks_;
}

}  // namespace tavro
