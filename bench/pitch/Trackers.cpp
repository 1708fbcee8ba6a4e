/*
 * Wraps the tuner's estimator and aubio's pitch detectors as TTracker objects. Each takes a whole
 * signal and returns one frame per hop. Track builds fresh detector state on every call, so runs
 * never influence each other. AllTrackers lists them for a run.
 */
#include "bench/pitch/Trackers.h"

#include <aubio/aubio.h>

#include <cmath>

#include "tuner/PitchEstimator.h"

namespace tavro::bench {

namespace {

class TTavroTracker final : public TTracker {
 public:
  std::string Name() const override { return "tavro"; }
  std::vector<TTrackFrame> Track(std::span<const float> samples, double rate, double hopSeconds) override {
    TPitchEstimator estimator(rate, hopSeconds);
    std::vector<TPitchFrame> frames;
    // Reserves room for one frame per hop, plus two.
    frames.reserve(static_cast<std::size_t>(static_cast<double>(samples.size()) / rate / hopSeconds) + 2);
    estimator.Feed(samples, frames);
    std::vector<TTrackFrame> out;
    out.reserve(frames.size());
    for (const TPitchFrame& frame : frames) out.push_back(TTrackFrame{frame.CentreSeconds, frame.Hz});
    return out;
  }
};

class TAubioTracker final : public TTracker {
 public:
  explicit TAubioTracker(std::string method) : method_(std::move(method)) {}
  std::string Name() const override { return "aubio " + method_; }
  std::vector<TTrackFrame> Track(std::span<const float> samples, double rate, double hopSeconds) override {
    // Doubles up to the smallest power of two holding two periods of 30 Hz: at 44100 Hz, 2940
    // samples round up to 4096.
    uint_t buffer = 1;
    while (buffer < 2.0 * rate / 30.0) buffer *= 2;
    // A 0.01 s hop at 44100 Hz is 441 samples. Trailing samples short of a full hop are never fed.
    const auto hop = static_cast<uint_t>(std::lround(hopSeconds * rate));
    aubio_pitch_t* pitch = new_aubio_pitch(method_.c_str(), buffer, hop, static_cast<uint_t>(rate));
    aubio_pitch_set_unit(pitch, "Hz");
    fvec_t* in = new_fvec(hop);
    fvec_t* out = new_fvec(1);
    std::vector<TTrackFrame> frames;
    frames.reserve(samples.size() / hop + 1);
    for (std::size_t start = 0; start + hop <= samples.size(); start += hop) {
      for (uint_t i = 0; i < hop; ++i) in->data[i] = samples[start + i];
      aubio_pitch_do(pitch, in, out);
      // The detector's buffer ends with the hop just fed.
      const double end = static_cast<double>(start + hop);
      const double hz = out->data[0];
      // Dates the frame at the buffer's centre, half a buffer before the hop's end. The first
      // 441-sample hop with a 4096-sample buffer centres at -0.036 s. A non-positive reading
      // becomes no pitch.
      frames.push_back(TTrackFrame{(end - 0.5 * buffer) / rate, hz > 0.0 ? std::optional<double>(hz) : std::nullopt});
    }
    del_fvec(out);
    del_fvec(in);
    del_aubio_pitch(pitch);
    return frames;
  }

 private:
  std::string method_;
};

}  // namespace

std::unique_ptr<TTracker> MakeTavroTracker() { return std::make_unique<TTavroTracker>(); }

std::unique_ptr<TTracker> MakeAubioTracker(const std::string& method) {
  return std::make_unique<TAubioTracker>(method);
}

std::vector<std::unique_ptr<TTracker>> AllTrackers(const std::vector<std::string>& aubioMethods) {
  std::vector<std::unique_ptr<TTracker>> trackers;
  trackers.push_back(MakeTavroTracker());
  for (const std::string& method : aubioMethods) trackers.push_back(MakeAubioTracker(method));
  return trackers;
}

}  // namespace tavro::bench
