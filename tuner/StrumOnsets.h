#pragma once
// The attacks in a stream for the strum analyser: the spectral flux of the
// logarithmic magnitudes (how much louder each band got since the frame
// before, summed) on short frames, and its peaks that stand clearly above
// its recent mean. Core: no Qt. Used by TStrumAnalyser; one thread.
#include <fftw3.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace tavro {

class TStrumOnsets {
 public:
  // rate: the samples' rate, Hz (8000 .. 24000: the analyser's decimated rate).
  explicit TStrumOnsets(double rate);
  ~TStrumOnsets();
  TStrumOnsets(const TStrumOnsets&) = delete;
  TStrumOnsets& operator=(const TStrumOnsets&) = delete;

  std::int64_t FrameSamples() const { return frame_; }
  std::int64_t HopSamples() const { return hop_; }

  // The frame starting at sample index * HopSamples() (frames come in
  // order, index 0, 1, ...; frame holds FrameSamples() samples). Returns the
  // time, in samples from the stream's start, of an attack found in an
  // earlier frame (peaks are known one frame late), or nothing.
  std::optional<double> Step(std::span<const float> frame);

 private:
  double Flux(std::span<const float> frame);

  double rate_;
  std::int64_t frame_, hop_;
  std::int64_t index_ = 0;  // frames seen
  float* time_ = nullptr;
  fftwf_complex* spectrum_ = nullptr;
  fftwf_plan plan_ = nullptr;
  std::vector<float> window_;
  std::vector<float> previous_;  // last frame's log magnitudes
  std::size_t lowBin_ = 1, highBin_ = 1;
  std::deque<double> recent_;  // flux of the last frames, newest last
  double lastOnset_ = -1e30;   // samples
};

}  // namespace tavro
