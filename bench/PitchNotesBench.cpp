// bench_pitch_notes: the tuner's estimator beside aubio's pitch detectors on
// sampled guitars and basses (FluidSynth, the GM sound fonts Debian
// packages; guitars E2..C#6, basses E1..G3), as 16-bit 44100 Hz and as
// 8-bit 11025 Hz captures (resampled from 44100 Hz as a capture is, and as
// FluidSynth renders at 11025 Hz itself), all rendered in this run. For
// every tracker:
//   - notes right: the frames whose centre lies inside a sounding note
//     (from its onset to its note-off, while within 40 dB of its loudest),
//     split into right, octave errors, semitone errors, other wrong notes
//     and no pitch (which counts as wrong); goal >= 98 % right;
//   - speed to a reading: from the onset to the centre of the first frame
//     with the right note, median and 90th percentile; goal median <= 30 ms;
//   - cost: CPU milliseconds per second of audio.
// Every tracker runs with the same 10 ms hop. Run by scripts/bench.sh;
// arguments are ignored. Exit status 1 when no sound font could be rendered.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/pitch/SampledNotes.h"
#include "bench/pitch/Scores.h"
#include "bench/pitch/Trackers.h"
#include "tuner/PitchEstimator.h"

using namespace tavro::bench;

namespace {

constexpr double kHop = tavro::kDefaultHopSeconds;
constexpr int kThreads = 2;

struct TResult {
  TNoteTally All;
  std::map<std::string, TNoteTally> ByInstrument;
  std::vector<double> LatenciesMs;
  double CpuSeconds = 0.0;
  double AudioSeconds = 0.0;
};

void Score(const TSampledNote& note, const std::vector<TTrackFrame>& frames, TResult& result) {
  double latency = std::numeric_limits<double>::infinity();
  for (const TTrackFrame& frame : frames) {
    const TVerdict verdict = JudgeNote(frame.Hz, note.Note);
    if (std::isinf(latency) && verdict == TVerdict::Right && frame.CentreSeconds >= note.OnsetSeconds - 0.1 &&
        frame.CentreSeconds <= note.ReleaseSeconds)
      latency = 1000.0 * (frame.CentreSeconds - note.OnsetSeconds);
    if (!note.Sounding(frame.CentreSeconds)) continue;
    result.All.Add(verdict);
    result.ByInstrument[note.Instrument].Add(verdict);
  }
  result.LatenciesMs.push_back(latency);
}

TResult Run(TTracker& tracker, const std::vector<TSampledNote>& notes, double rate) {
  std::vector<TResult> parts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      TResult& part = parts[static_cast<std::size_t>(t)];
      for (std::size_t i = static_cast<std::size_t>(t); i < notes.size(); i += kThreads) {
        const double before = ThreadCpuSeconds();
        const std::vector<TTrackFrame> frames = tracker.Track(notes[i].Samples, rate, kHop);
        part.CpuSeconds += ThreadCpuSeconds() - before;
        part.AudioSeconds += static_cast<double>(notes[i].Samples.size()) / rate;
        Score(notes[i], frames, part);
      }
    });
  for (std::thread& thread : threads) thread.join();
  TResult total;
  for (const TResult& part : parts) {
    total.All.Add(part.All);
    for (const auto& [name, tally] : part.ByInstrument) total.ByInstrument[name].Add(tally);
    total.LatenciesMs.insert(total.LatenciesMs.end(), part.LatenciesMs.begin(), part.LatenciesMs.end());
    total.CpuSeconds += part.CpuSeconds;
    total.AudioSeconds += part.AudioSeconds;
  }
  return total;
}

std::vector<TSampledNote> RenderAll(const std::vector<TSoundFont>& fonts, TCaptureFormat format) {
  std::vector<std::vector<TSampledNote>> perFont(fonts.size());
  std::vector<std::thread> threads;
  for (std::size_t f = 0; f < fonts.size(); ++f)
    threads.emplace_back([&, f] { perFont[f] = RenderNotes(fonts[f], GuitarsAndBasses(), format); });
  for (std::thread& thread : threads) thread.join();
  std::vector<TSampledNote> notes;
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    if (perFont[f].empty()) std::printf("(FluidSynth could not load %s: left out)\n", fonts[f].Path.c_str());
    for (TSampledNote& note : perFont[f]) notes.push_back(std::move(note));
  }
  return notes;
}

}  // namespace

int main() {
  const std::vector<TSoundFont> fonts = BenchSoundFonts();
  std::printf("sound fonts:");
  for (const TSoundFont& font : fonts) std::printf(" %s", font.Name.c_str());
  std::printf("\nprograms:");
  for (const TInstrument& instrument : GuitarsAndBasses())
    std::printf(" %s (%d)", instrument.Name.c_str(), instrument.Program);
  std::printf("\n");
  // aubio's specacf, fcomb and schmitt name well under half of these notes
  // right, so they are left out to keep the run short.
  const std::vector<std::string> aubioMethods = {"yin", "yinfft", "yinfast", "mcomb"};
  bool rendered = false;
  for (const TCaptureFormat format :
       {TCaptureFormat::SixteenBit44100, TCaptureFormat::EightBit11025, TCaptureFormat::EightBit11025Direct}) {
    const std::vector<TSampledNote> notes = RenderAll(fonts, format);
    if (notes.empty()) continue;
    rendered = true;
    const double rate = FormatRate(format);
    std::vector<std::unique_ptr<TTracker>> trackers = AllTrackers(aubioMethods);
    std::vector<TResult> results;
    for (auto& tracker : trackers) results.push_back(Run(*tracker, notes, rate));

    std::printf("\n== %s: %zu notes, %ld frames inside sounding notes\n", FormatName(format), notes.size(),
                results.front().All.Frames);
    std::printf("%-15s %7s %7s %9s %7s %9s   %-22s %s\n", "tracker", "right", "octave", "semitone", "other",
                "no pitch", "to a reading ms (p50/p90)", "CPU ms per s");
    for (std::size_t i = 0; i < trackers.size(); ++i) {
      const TResult& r = results[i];
      std::printf("%-15s %6.2f%% %6.2f%% %8.2f%% %6.2f%% %8.2f%%   %8.1f / %-12.1f %8.2f\n",
                  trackers[i]->Name().c_str(), r.All.Percent(TVerdict::Right), r.All.Percent(TVerdict::Octave),
                  r.All.Percent(TVerdict::Semitone), r.All.Percent(TVerdict::Other), r.All.Percent(TVerdict::NoPitch),
                  Percentile(r.LatenciesMs, 50), Percentile(r.LatenciesMs, 90), 1000.0 * r.CpuSeconds / r.AudioSeconds);
    }
    std::printf("right %% by program:\n%-18s", "");
    for (const auto& tracker : trackers) std::printf(" %14s", tracker->Name().c_str());
    std::printf("\n");
    for (const TInstrument& instrument : GuitarsAndBasses()) {
      std::printf("%-18s", instrument.Name.c_str());
      for (const TResult& r : results) {
        const auto it = r.ByInstrument.find(instrument.Name);
        std::printf(" %13.2f%%", it == r.ByInstrument.end() ? 0.0 : it->second.Percent(TVerdict::Right));
      }
      std::printf("\n");
    }
    const TResult& ours = results.front();
    std::printf("goals for tavro: right >= 98 %%: %s; median to a reading <= 30 ms: %s\n",
                ours.All.Percent(TVerdict::Right) >= 98.0 ? "met" : "NOT MET",
                Percentile(ours.LatenciesMs, 50) <= 30.0 ? "met" : "NOT MET");
    std::fflush(stdout);
  }
  return rendered ? 0 : 1;
}
