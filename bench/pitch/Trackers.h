#pragma once
// The pitch trackers the tuner benchmarks compare, behind one interface:
// ours (TPitchEstimator) and aubio's pitch detectors, each run on a whole
// signal with the same hop, each frame reported at the centre of the samples
// it analysed. Used by bench_pitch_notes and bench_pitch_cents.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavro::bench {

struct TTrackFrame {
  double CentreSeconds = 0.0;
  std::optional<double> Hz;  // nothing: no pitch
};

class TTracker {
 public:
  virtual ~TTracker() = default;
  virtual std::string Name() const = 0;
  // Frames of samples at rate, from a fresh state. hopSeconds: the frame hop
  // (every tracker is run with the same one).
  virtual std::vector<TTrackFrame> Track(std::span<const float> samples, double rate, double hopSeconds) = 0;
};

// Ours: the tuner's estimator.
std::unique_ptr<TTracker> MakeTavroTracker();

// aubio's detector method ("yin", "yinfft", "yinfast", "specacf", "mcomb",
// "fcomb", "schmitt") with its default tolerance and silence gate, on a
// buffer of the smallest power of two holding two periods of 30 Hz.
std::unique_ptr<TTracker> MakeAubioTracker(const std::string& method);

// The trackers of a run: ours first, then the aubio methods named.
std::vector<std::unique_ptr<TTracker>> AllTrackers(const std::vector<std::string>& aubioMethods);

}  // namespace tavro::bench
