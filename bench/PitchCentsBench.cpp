// bench_pitch_cents: how close the tuner's estimator reads the frequency of
// steady tones, beside aubio's yin, yinfft and yinfast, in the same run.
// Tones: every note from E2 to E6 at random detunings within +-45 cents
// (fixed seed), as band-limited sine, square, sawtooth and pulse waves,
// the same three from a naive (aliasing) oscillator, and a stiff string
// (tests/tuner/ToneWaves.h), for the references A4 = 440, 442 and 415 Hz,
// at 44100 and 48000 Hz (float).
// Scored: the frames whose centre lies after the first 100 ms of a tone;
// the error is the distance in cents from the tone's true frequency (a
// stiff string's: its first partial), a frame without pitch counting as an
// infinite error. Goal for ours: median <= 0.5 cents, 95th percentile <= 2
// cents, for every wave and reference.
// Then the range: sines from 1.7 to 8 kHz (every 1/48 octave), where a
// frame may read the tone's own frequency or nothing; any other pitch is
// wrong (a sub-harmonic, most often). Goal for ours: 0 wrong frames.
// Also the CPU milliseconds per second of audio. Run by scripts/bench.sh;
// arguments are ignored.
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include "bench/pitch/Scores.h"
#include "bench/pitch/SteadyTones.h"
#include "bench/pitch/Trackers.h"
#include "tests/tuner/ToneWaves.h"
#include "tuner/NoteNames.h"
#include "tuner/PitchEstimator.h"

using namespace tavro::bench;
using tavro::testing::TWave;

namespace {

constexpr double kSettleSeconds = 0.1;
constexpr int kThreads = 2;
constexpr double kHop = tavro::kDefaultHopSeconds;

struct TResult {
  std::vector<double> Errors;
  long NoPitch = 0;
  double CpuSeconds = 0.0, AudioSeconds = 0.0;
};

TResult Run(TTracker& tracker, const std::vector<TSteadyTone>& tones, double rate) {
  std::vector<TResult> parts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      TResult& part = parts[static_cast<std::size_t>(t)];
      for (std::size_t i = static_cast<std::size_t>(t); i < tones.size(); i += kThreads) {
        const double before = ThreadCpuSeconds();
        const std::vector<TTrackFrame> frames = tracker.Track(tones[i].Samples, rate, kHop);
        part.CpuSeconds += ThreadCpuSeconds() - before;
        part.AudioSeconds += static_cast<double>(tones[i].Samples.size()) / rate;
        for (const TTrackFrame& frame : frames) {
          if (frame.CentreSeconds < kSettleSeconds) continue;
          if (!frame.Hz) {
            ++part.NoPitch;
            part.Errors.push_back(std::numeric_limits<double>::infinity());
          } else {
            part.Errors.push_back(std::abs(tavro::CentsBetween(*frame.Hz, tones[i].Hz)));
          }
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  TResult total;
  for (const TResult& part : parts) {
    total.Errors.insert(total.Errors.end(), part.Errors.begin(), part.Errors.end());
    total.NoPitch += part.NoPitch;
    total.CpuSeconds += part.CpuSeconds;
    total.AudioSeconds += part.AudioSeconds;
  }
  return total;
}

// Frames of the sweep with a pitch more than 50 cents off the tone's own.
struct TSweepResult {
  long Frames = 0, Wrong = 0, Right = 0;
};

TSweepResult Sweep(TTracker& tracker, double rate) {
  TSweepResult result;
  for (const double hz : AboveRangeSweepHz()) {
    const std::vector<float> tone =
        tavro::testing::WaveTone(TWave::Sine, hz, rate, tavro::bench::kSteadyToneSeconds, 0.5, 0.3);
    for (const TTrackFrame& frame : tracker.Track(tone, rate, kHop)) {
      if (frame.CentreSeconds < kSettleSeconds) continue;
      ++result.Frames;
      if (!frame.Hz) continue;
      if (std::abs(tavro::CentsBetween(*frame.Hz, hz)) <= 50.0)
        ++result.Right;
      else
        ++result.Wrong;
    }
  }
  return result;
}

}  // namespace

int main() {
  std::vector<std::unique_ptr<TTracker>> trackers = AllTrackers({"yin", "yinfft", "yinfast"});
  bool met = true;
  std::vector<double> cpu(trackers.size(), 0.0), audio(trackers.size(), 0.0);
  std::uint32_t seed = 1;
  for (const double rate : {44100.0, 48000.0}) {
    std::printf("\n== steady tones E2..E6 at %.0f Hz: |error| in cents, median / 95th percentile [no pitch %%]\n", rate);
    std::printf("%-6s %-15s", "A4", "wave");
    for (const auto& tracker : trackers) std::printf("  %-24s", tracker->Name().c_str());
    std::printf("\n");
    for (const double a4 : {440.0, 442.0, 415.0})
      for (const TWave wave : kSteadyToneWaves) {
        const std::vector<TSteadyTone> tones = SteadyTones(wave, a4, rate, seed++);
        std::printf("%-6.0f %-15s", a4, tavro::testing::WaveName(wave));
        for (std::size_t i = 0; i < trackers.size(); ++i) {
          const TResult r = Run(*trackers[i], tones, rate);
          const double median = Percentile(r.Errors, 50), p95 = Percentile(r.Errors, 95);
          char cell[64];
          std::snprintf(cell, sizeof cell, "%6.3f / %-7.3f [%4.1f%%]", median, p95,
                        100.0 * static_cast<double>(r.NoPitch) / static_cast<double>(r.Errors.size()));
          std::printf("  %-24s", cell);
          if (i == 0 && !(median <= 0.5 && p95 <= 2.0)) met = false;
          cpu[i] += r.CpuSeconds;
          audio[i] += r.AudioSeconds;
        }
        std::printf("\n");
        std::fflush(stdout);
      }
  }
  bool inRange = true;
  for (const double rate : {44100.0, 48000.0}) {
    std::printf("\n== sines 1.7 .. 8 kHz at %.0f Hz: frames with a wrong pitch / with the right pitch / all\n", rate);
    for (std::size_t i = 0; i < trackers.size(); ++i) {
      const TSweepResult r = Sweep(*trackers[i], rate);
      std::printf("  %-14s %6ld wrong (%5.1f%%) %6ld right %6ld frames\n", trackers[i]->Name().c_str(), r.Wrong,
                  100.0 * static_cast<double>(r.Wrong) / static_cast<double>(r.Frames), r.Right, r.Frames);
      if (i == 0 && r.Wrong > 0) inRange = false;
    }
    std::fflush(stdout);
  }
  std::printf("\nCPU ms per s of audio:");
  for (std::size_t i = 0; i < trackers.size(); ++i)
    std::printf("  %s %.2f", trackers[i]->Name().c_str(), 1000.0 * cpu[i] / audio[i]);
  std::printf("\ngoal for tavro (median <= 0.5, p95 <= 2 cents everywhere): %s\n", met ? "met" : "NOT MET");
  std::printf("goal for tavro (no wrong pitch on sines 1.7 .. 8 kHz): %s\n", inRange ? "met" : "NOT MET");
  return 0;
}
