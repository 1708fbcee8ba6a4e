#pragma once
// The peer of the chord benchmark: a plain chroma-template recogniser, as in
// the first chord recognition systems (Fujishima 1999): every hop, the
// magnitude spectrum of the same frame the recogniser reads is folded into
// twelve pitch classes (each bin to its nearest equal-tempered note, 60 Hz
// to 4.2 kHz), and the chord whose binary template (all its notes) lies
// nearest by cosine names the frame; silence and a poor fit name nothing.
// A name that holds two hops is told. Used by bench_chord_accuracy only.
#include <fftw3.h>

#include <span>
#include <vector>

#include "chords/ChordLibrary.h"

namespace tavro::bench {

struct TBaselineEvent {
  double DecidedSeconds = 0.0;
  int Chord = -1;
};

class TChromaBaseline {
 public:
  static constexpr double kLeastCosine = 0.8;

  TChromaBaseline(const std::vector<TChordTemplate>& chords, double sampleRate);
  ~TChromaBaseline();
  TChromaBaseline(const TChromaBaseline&) = delete;
  TChromaBaseline& operator=(const TChromaBaseline&) = delete;

  void Feed(std::span<const float> block, std::vector<TBaselineEvent>& events);

 private:
  int Frame();
  const std::vector<TChordTemplate>& chords_;
  double rate_;
  int frameSamples_, hopSamples_, fftSize_;
  std::vector<float> window_, history_, hop_;
  std::vector<int> binClass_;
  float* time_ = nullptr;
  fftwf_complex* spectrum_ = nullptr;
  fftwf_plan plan_ = nullptr;
  std::int64_t fed_ = 0;
  int told_ = -1, candidate_ = -1, held_ = 0;
};

}  // namespace tavro::bench
