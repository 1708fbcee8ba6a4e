// bench_chord_accuracy: the chord recogniser beside a plain chroma-template
// baseline (bench/chords/ChromaBaseline), on strums rendered in this run
// with FluidSynth from the Debian GM sound fonts (bench/chords/Strums: every
// fingering of data/Chord.dat, barre forms at other frets and top-four
// triads, down and up, in tune and detuned by up to +-8 cents, 10..50 ms
// between strings), and on stretches that must stay unnamed (silence, noise,
// single notes). Both are fed the same blocks of 40 ms, as the Chord Finder
// window feeds them. For each:
//   - right names: the share of strums whose name in force 0.4 s and 1.5 s
//     after the attack is right (its chord has the played notes; a name of
//     the same notes is as right); goals >= 95 % and >= 97 %;
//   - speed to a name: from the attack to when the first right name is
//     known, median and 90th percentile; goal median <= 150 ms;
//   - silence: the share of silence, noise and single-note stretches during
//     which no name is told; goal >= 98 %;
//   - cost: the analysis alone, as a multiple of real time on one core; and
//     tavro-scan --chords as a whole process on a 60 s file of these strums
//     (44.1 kHz 16-bit stereo WAV), median and range of 5 runs; goal >= 100x.
// TAVRO_BENCH_SOUND_FONTS adds sound fonts or folders to find Debian's in
// (bench/SoundFonts);
// TAVRO_BENCH_VERBOSE=1 lists every miss of the recogniser and breaks the
// misses down by cause (bench/chords/MissBreakdown). Run by scripts/bench.sh.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/chords/ChromaBaseline.h"
#include "bench/chords/MissBreakdown.h"
#include "bench/chords/Strums.h"
#include "chords/ChordLibrary.h"
#include "chords/ChordRecogniser.h"

using namespace tavro;
using namespace tavro::bench;

namespace {

constexpr double kBlockSeconds = 0.040;
constexpr double kEarly = 0.4, kLate = 1.5;

struct TTimeline {
  std::vector<std::pair<double, int>> Events;  // decided time, chord (-1 none)
  double CpuSeconds = 0.0;
};

int NameAt(const TTimeline& t, double seconds) {
  int chord = -1;
  for (const auto& [decided, c] : t.Events)
    if (decided <= seconds) chord = c;
  return chord;
}

bool Right(const TChordTemplate& chord, unsigned played) {
  const unsigned all = chord.Required | chord.Optional;
  return (chord.Required & ~played) == 0 && (played & ~all) == 0;
}

struct TTally {
  int Strums = 0, EarlyRight = 0, LateRight = 0;
  std::vector<double> FirstMs;
  int Stretches = 0, Quiet = 0;
  double Cpu = 0.0, Audio = 0.0;
};

double Percent(int part, int whole) { return whole == 0 ? 0.0 : 100.0 * part / whole; }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

template <class Run>
TTimeline Time(const TClip& clip, Run run) {
  TTimeline t;
  const auto block = static_cast<std::size_t>(kBlockSeconds * kStrumRate);
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < clip.Samples.size(); at += block)
    run(std::span<const float>(clip.Samples).subspan(at, std::min(block, clip.Samples.size() - at)), t);
  t.CpuSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return t;
}

TTimeline RunRecogniser(const std::vector<TChordTemplate>& chords, const TClip& clip) {
  TChordRecogniser recogniser(chords, kStrumRate);
  std::vector<TChordEvent> events;
  return Time(clip, [&](std::span<const float> block, TTimeline& t) {
    events.clear();
    recogniser.Feed(block, events);
    for (const TChordEvent& e : events) t.Events.emplace_back(e.DecidedSeconds, e.Chord);
  });
}

TTimeline RunBaseline(const std::vector<TChordTemplate>& chords, const TClip& clip) {
  TChromaBaseline baseline(chords, kStrumRate);
  std::vector<TBaselineEvent> events;
  return Time(clip, [&](std::span<const float> block, TTimeline& t) {
    events.clear();
    baseline.Feed(block, events);
    for (const TBaselineEvent& e : events) t.Events.emplace_back(e.DecidedSeconds, e.Chord);
  });
}

void Score(const TClip& clip, const TTimeline& t, const std::vector<TChordTemplate>& chords, unsigned played,
           TTally& tally, std::string* miss, TMissBreakdown* breakdown = nullptr, int bass = -1,
           const std::string& source = {}) {
  tally.Cpu += t.CpuSeconds;
  tally.Audio += static_cast<double>(clip.Samples.size()) / kStrumRate;
  auto name = [&](int c) { return c < 0 ? std::string("-") : chords[static_cast<std::size_t>(c)].Name; };
  if (clip.Kind != "strum") {
    ++tally.Stretches;
    const bool quiet = std::none_of(t.Events.begin(), t.Events.end(), [](const auto& e) { return e.second >= 0; });
    if (quiet) ++tally.Quiet;
    if (breakdown) {
      std::vector<int> told;
      for (const auto& e : t.Events) told.push_back(e.second);
      breakdown->AddStretch(clip.Kind, told);
    }
    if (!quiet && miss) {
      for (const auto& e : t.Events) *miss += " " + name(e.second) + "@" + std::to_string(e.first).substr(0, 5);
    }
    return;
  }
  ++tally.Strums;
  const int early = NameAt(t, clip.AttackSeconds + kEarly), late = NameAt(t, clip.AttackSeconds + kLate);
  const bool earlyRight = early >= 0 && Right(chords[static_cast<std::size_t>(early)], played);
  const bool lateRight = late >= 0 && Right(chords[static_cast<std::size_t>(late)], played);
  tally.EarlyRight += earlyRight;
  tally.LateRight += lateRight;
  double first = std::numeric_limits<double>::infinity();
  for (const auto& [decided, c] : t.Events)
    if (c >= 0 && Right(chords[static_cast<std::size_t>(c)], played)) {
      first = 1000.0 * (decided - clip.AttackSeconds);
      break;
    }
  tally.FirstMs.push_back(first);
  if (breakdown) breakdown->AddStrum(played, bass, source, clip.Font, early, late, first);
  if ((!earlyRight || !lateRight) && miss) {
    for (const auto& e : t.Events) *miss += " " + name(e.second) + "@" + std::to_string(e.first - clip.AttackSeconds).substr(0, 5);
  }
}

void PrintStrums(const TTally& r, const TTally& b) {
  std::printf("  right name 0.4 s after the attack   %6.1f %%   %6.1f %%   (goal >= 95 %%; %d strums)\n",
              Percent(r.EarlyRight, r.Strums), Percent(b.EarlyRight, b.Strums), r.Strums);
  std::printf("  right name 1.5 s after the attack   %6.1f %%   %6.1f %%   (goal >= 97 %%)\n",
              Percent(r.LateRight, r.Strums), Percent(b.LateRight, b.Strums));
  std::printf("  first right name, median (ms)       %8.0f   %8.0f     (goal <= 150 ms)\n", Quantile(r.FirstMs, 0.5),
              Quantile(b.FirstMs, 0.5));
  std::printf("  first right name, 90th pct (ms)     %8.0f   %8.0f\n", Quantile(r.FirstMs, 0.9),
              Quantile(b.FirstMs, 0.9));
}

void Print(const char* what, const TTally& r, const TTally& b) {
  std::printf("%s\n", what);
  // A group of silence and noise stretches alone has no strums to score.
  if (r.Strums > 0) PrintStrums(r, b);
  if (r.Stretches > 0)
    std::printf("  unnamed stretches                   %6.1f %%   %6.1f %%   (goal >= 98 %%; %d stretches)\n",
                Percent(r.Quiet, r.Stretches), Percent(b.Quiet, b.Stretches), r.Stretches);
  std::printf("  analysis speed (x real time)        %8.0f   %8.0f\n", r.Audio / r.Cpu, b.Audio / b.Cpu);
}

// tavro-scan --chords on a 60 s file made of clips, as a multiple of real
// time: {median, lowest, highest} over 5 runs; empty when it cannot run.
std::vector<double> ScanSpeed(const std::vector<TClip>& clips) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tavro-chord-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const char* name : {"Chordlst.dat", "Chord.dat"})
    std::filesystem::copy_file(std::filesystem::path(TAVRO_SOURCE_DIR) / "data" / name, dir / name,
                               std::filesystem::copy_options::overwrite_existing);
  constexpr double kSeconds = 60.0;
  std::vector<float> stereo;
  for (std::size_t i = 0; stereo.size() < 2 * static_cast<std::size_t>(kSeconds * kStrumRate); ++i)
    for (const float x : clips[i % clips.size()].Samples) {
      stereo.push_back(x);
      stereo.push_back(0.8f * x);
    }
  stereo.resize(2 * static_cast<std::size_t>(kSeconds * kStrumRate));
  SF_INFO info{};
  info.samplerate = static_cast<int>(kStrumRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const std::string wav = (dir / "strums60.wav").string();
  SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return {};
  sf_writef_float(file, stereo.data(), static_cast<sf_count_t>(stereo.size() / 2));
  sf_close(file);
  std::vector<double> speeds;
  const std::string command = "cd '" + dir.string() + "' && '" TAVRO_SCAN "' --chords strums60.wav > lines.txt";
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return {};
    speeds.push_back(kSeconds / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove_all(dir);
  std::sort(speeds.begin(), speeds.end());
  return {speeds[2], speeds.front(), speeds.back()};
}

}  // namespace

int main() {
  const TChordLibrary library =
      ReadChordLibrary(TAVRO_SOURCE_DIR "/data/Chordlst.dat", TAVRO_SOURCE_DIR "/data/Chord.dat");
  if (!library.Error.empty()) {
    std::fprintf(stderr, "bench_chord_accuracy: %s\n", library.Error.c_str());
    return 1;
  }
  std::vector<TFrets> chordFile;
  for (const TChordTemplate& c : library.Chords) chordFile.push_back(c.Frets);
  const std::vector<TVoicing> voicings = BenchVoicings(chordFile);
  std::vector<unsigned> played(voicings.size());
  std::vector<int> bass(voicings.size());
  std::map<std::string, int> bySource;
  for (std::size_t v = 0; v < voicings.size(); ++v) {
    const std::vector<int> notes = VoicingNotes(voicings[v].Frets);
    for (const int note : notes) played[v] |= 1u << (note % 12);
    bass[v] = *std::min_element(notes.begin(), notes.end()) % 12;
    ++bySource[voicings[v].Source];
  }
  const std::vector<TSoundFont> fonts = BenchSoundFonts();
  if (fonts.empty()) {
    std::fprintf(stderr, "bench_chord_accuracy: no sound font found\n");
    return 1;
  }
  std::printf("bench_chord_accuracy: %zu voicings (", voicings.size());
  for (const auto& [source, n] : bySource) std::printf("%d %s; ", n, source.c_str());
  std::printf("each strummed twice), fonts:");
  for (const TSoundFont& f : fonts) std::printf(" %s", f.Name.c_str());
  std::printf("\ncolumns: the recogniser, then the chroma-template baseline\n\n");

  const bool verbose = std::getenv("TAVRO_BENCH_VERBOSE") != nullptr;
  TTally all, allBase;
  std::map<std::string, std::pair<TTally, TTally>> groups;
  std::vector<std::string> misses;
  TMissBreakdown breakdown(library.Chords);
  std::vector<TClip> noise = NoiseClips(7);
  std::vector<double> scanSpeed;
  for (std::size_t f = 0; f <= fonts.size(); ++f) {
    std::vector<TClip> clips = f < fonts.size() ? RenderStrums(fonts[f], voicings, 11 + static_cast<unsigned>(f))
                                                : std::move(noise);
    if (f < fonts.size() && clips.empty()) std::printf("(%s could not be loaded)\n", fonts[f].Name.c_str());
    if (f == 0 && !clips.empty()) scanSpeed = ScanSpeed(clips);
    std::vector<TTimeline> mine(clips.size()), base(clips.size());
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w)
      workers.emplace_back([&, w] {
        for (std::size_t i = static_cast<std::size_t>(w); i < clips.size(); i += 2) {
          mine[i] = RunRecogniser(library.Chords, clips[i]);
          base[i] = RunBaseline(library.Chords, clips[i]);
        }
      });
    for (std::thread& t : workers) t.join();
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const TClip& c = clips[i];
      const unsigned p = c.Voicing >= 0 ? played[static_cast<std::size_t>(c.Voicing)] : 0u;
      std::string miss;
      const std::size_t v = static_cast<std::size_t>(std::max(0, c.Voicing));
      Score(c, mine[i], library.Chords, p, all, verbose ? &miss : nullptr, verbose ? &breakdown : nullptr,
            bass[v], voicings[v].Source);
      Score(c, base[i], library.Chords, p, allBase, nullptr);
      std::vector<std::string> keys = {"font " + (c.Font.empty() ? std::string("(synthetic)") : c.Font)};
      if (c.Kind == "strum") {
        keys.push_back("voicings from " + voicings[static_cast<std::size_t>(c.Voicing)].Source);
        keys.push_back(c.Detuned ? "detuned strings" : "in tune");
        keys.push_back(c.Down ? "down strums" : "up strums");
      } else {
        keys.push_back("stretch: " + c.Kind);
      }
      for (const std::string& k : keys) {
        Score(c, mine[i], library.Chords, p, groups[k].first, nullptr);
        Score(c, base[i], library.Chords, p, groups[k].second, nullptr);
      }
      if (!miss.empty())
        misses.push_back(c.Font + " " + c.Kind + " " + c.Label + (c.Detuned ? " detuned" : "") +
                         (c.Down ? " down:" : " up:") + miss);
    }
  }
  Print("All", all, allBase);
  if (scanSpeed.empty()) {
    std::printf("  tavro-scan --chords, whole process: could not run %s\n", TAVRO_SCAN);
  } else {
    std::printf("  tavro-scan --chords, whole process, 60 s WAV: %.0fx real time (range %.0f..%.0f; goal >= 100x)\n",
                scanSpeed[0], scanSpeed[1], scanSpeed[2]);
  }
  for (const auto& [key, pair] : groups) Print(key.c_str(), pair.first, pair.second);
  if (verbose) {
    for (const std::string& m : misses) std::printf("miss: %s\n", m.c_str());
    breakdown.Print();
  }
  return 0;
}
