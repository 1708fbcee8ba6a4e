/*
 * Runs the chroma-template baseline over a stream of samples. The constructor fixes the frame and
 * hop lengths from the recogniser's constants, and builds a window, an FFT plan and a table from
 * each spectrum bin to a pitch class. Feed slides the frame along one hop at a time, calls Frame
 * once per hop, and emits an event when a result has held for two hops. The history, the pending
 * hop and the hold counters persist between calls, so one instance serves one stream, fed in
 * order.
 */
#include "bench/chords/ChromaBaseline.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "chords/ChordRecogniser.h"
#include "tuner/FftwPlanLock.h"

namespace tavro::bench {

TChromaBaseline::TChromaBaseline(const std::vector<TChordTemplate>& chords, double sampleRate)
    : chords_(chords),
      rate_(sampleRate),
      frameSamples_(static_cast<int>(std::lround(TChordRecogniser::kFrameSeconds * sampleRate))),
      hopSamples_(static_cast<int>(std::lround(TChordRecogniser::kHopSeconds * sampleRate))) {
  // The FFT size is the smallest power of two at least twice the frame, so the frame is
  // zero-padded. A 3000-sample frame gives 8192, since 4096 is under 6000.
  fftSize_ = 1;
  while (fftSize_ < 2 * frameSamples_) fftSize_ *= 2;
  window_.resize(static_cast<std::size_t>(frameSamples_));
  for (int i = 0; i < frameSamples_; ++i)
    window_[static_cast<std::size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / frameSamples_));
  // History starts as zeros, so the first frames read a window that is partly silent.
  history_.assign(static_cast<std::size_t>(frameSamples_), 0.0f);
  time_ = fftwf_alloc_real(static_cast<std::size_t>(fftSize_));
  spectrum_ = fftwf_alloc_complex(static_cast<std::size_t>(fftSize_ / 2 + 1));
  {
    // FFTW planning shares global state, so creating and destroying plans go through the shared
    // lock.
    const std::lock_guard<std::mutex> lock(FftwPlanLock());
    plan_ = fftwf_plan_dft_r2c_1d(fftSize_, time_, spectrum_, FFTW_ESTIMATE);
  }
  binClass_.assign(static_cast<std::size_t>(fftSize_ / 2 + 1), -1);
  for (int k = 1; k <= fftSize_ / 2; ++k) {
    const double hz = k * rate_ / fftSize_;
    if (hz < 60.0 || hz > 4200.0) continue;
    // This takes the nearest MIDI note and its pitch class, with C as 0. A 440 Hz bin gives note
    // 69, class 9, and the double modulo keeps the class in 0..11. Bins outside 60..4200 Hz, and
    // bin 0, stay -1 and are never summed.
    const long note = std::lround(69.0 + 12.0 * std::log2(hz / 440.0));
    binClass_[static_cast<std::size_t>(k)] = static_cast<int>(((note % 12) + 12) % 12);
  }
}

TChromaBaseline::~TChromaBaseline() {
  {
    const std::lock_guard<std::mutex> lock(FftwPlanLock());
    fftwf_destroy_plan(plan_);
  }
  fftwf_free(time_);
  fftwf_free(spectrum_);
}

int TChromaBaseline::Frame() {
  double energy = 0.0;
  for (const float x : history_) energy += static_cast<double>(x) * x;
  // The mean power is compared with the silence level, converted from dB as 10^(dB/10); a quieter
  // frame names nothing.
  if (energy / frameSamples_ < std::pow(10.0, TChordRecogniser::kSilenceDb / 10.0)) return -1;
  for (int i = 0; i < frameSamples_; ++i)
    time_[i] = history_[static_cast<std::size_t>(i)] * window_[static_cast<std::size_t>(i)];
  std::fill(time_ + frameSamples_, time_ + fftSize_, 0.0f);
  fftwf_execute(plan_);
  std::array<double, 12> chroma{};
  for (std::size_t k = 0; k < binClass_.size(); ++k)
    if (binClass_[k] >= 0) chroma[static_cast<std::size_t>(binClass_[k])] += std::hypot(spectrum_[k][0], spectrum_[k][1]);
  double norm = 0.0;
  for (const double c : chroma) norm += c * c;
  if (norm <= 0.0) return -1;
  norm = std::sqrt(norm);
  int best = -1;
  // Starting at kLeastCosine means a chord must beat it strictly. On a tie, the earlier chord in
  // the list is kept.
  double bestCosine = kLeastCosine;
  for (std::size_t i = 0; i < chords_.size(); ++i) {
    const unsigned notes = chords_[i].Required | chords_[i].Optional;
    double dot = 0.0;
    for (std::size_t pc = 0; pc < 12; ++pc)
      if ((notes >> pc) & 1u) dot += chroma[pc];
    // The cosine is taken against a binary template whose length is the square root of its note
    // count. A chroma of 1 on each of a triad's three classes, and 0 elsewhere, gives 3/(√3·√3) =
    // 1.
    const double cosine = dot / (norm * std::sqrt(static_cast<double>(__builtin_popcount(notes))));
    if (cosine > bestCosine) {
      bestCosine = cosine;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void TChromaBaseline::Feed(std::span<const float> block, std::vector<TBaselineEvent>& events) {
  for (const float x : block) {
    hop_.push_back(x);
    ++fed_;
    if (hop_.size() < static_cast<std::size_t>(hopSamples_)) continue;
    // Shifts the history left by one hop, then appends the completed hop at its end.
    std::copy(history_.begin() + hopSamples_, history_.end(), history_.begin());
    std::copy(hop_.begin(), hop_.end(), history_.end() - hopSamples_);
    hop_.clear();
    const int chord = Frame();
    // held_ counts consecutive hops with the same result, -1 included. A result is told on its
    // second hop, and only if it differs from the last told. So A, A, B, A tells A once, and -1
    // can be told, ending a named stretch.
    held_ = chord == candidate_ ? held_ + 1 : 1;
    candidate_ = chord;
    if (held_ >= 2 && chord != told_) {
      told_ = chord;
      // The event time is the number of samples fed so far, this one included, divided by the
      // rate.
      events.push_back({static_cast<double>(fed_) / rate_, chord});
    }
  }
}

}  // namespace tavro::bench
