// bench_strum: the strum analyser on strums of sampled guitars and basses
// (the General MIDI sound fonts of bench/SoundFonts: TimGM6mb, FluidR3,
// MuseScore General, and more with TAVRO_BENCH_SOUND_FONTS="Name=path;...") and of synthetic stiff strings (bench/strum/StrumTakes),
// beside a naive baseline in the same run: one long FFT of each strum's
// ringing (from 0.1 s after its true onset to the next), the strongest peak
// within 1.1 semitones of each string's target, "not heard" when that peak
// is under a tenth of the strum's strongest string peak. The baseline is
// given the true onsets; ours finds them.
// Scored, per source and over all:
//   cents: over every string that sounded and was measurable alone, the
//     error of the strum's last reading against the string alone over the
//     same stretch of time (not heard, or the strum not found: infinite;
//     StrumTakes.h says why the stretch), median and 95th percentile, and
//     the shares missed (not heard) and read more than 3 cents off, and the
//     median of the signed errors of the strings heard (a bias);
//   silence: the share of left-out strings reported not heard;
//   strums found (a reported onset within 80 ms) and false strums;
//   first reading: the audio time from the true onset to the first reading.
// With --verbose (or TAVRO_BENCH_VERBOSE=1), every string that counts
// against a goal is listed (source, tuning, A4, strum, string, cause: not
// heard, cents off, or heard though left out, and the nearest partial of a
// string played below it), then the counts by cause and string.
// Speed: tavro-scan --strum on a 60 s 16-bit 44.1 kHz stereo WAV of sampled
// strums, as a whole process: the best of 3 runs, as a multiple of real
// time, by wall time and by the process's CPU time (user and system; the
// wall time is pessimistic on a loaded machine).
// Goals: median <= 0.5 cents, p95 <= 3, silence >= 90 %, found >= 99 %,
// false <= 2 %, >= 100x real time. Run by scripts/bench.sh.
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/pitch/Scores.h"
#include "bench/strum/StrumTakes.h"
#include "tuner/NoteNames.h"
#include "tuner/StrumAnalyser.h"
#include "tuner/StrumSpectrum.h"
#include "tuner/Tunings.h"

using namespace tavro;
using namespace tavro::bench;

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();
constexpr double kOnsetToleranceSeconds = 0.08;

struct TTally {
  std::vector<double> Errors;
  long LeftOut = 0, Silent = 0, Strums = 0, Found = 0, Reported = 0, False = 0, Missed = 0;
  std::vector<double> FirstReading;
  std::vector<double> Signed;  // the errors of strings heard, with their signs
  void Add(const TTally& o) {
    Errors.insert(Errors.end(), o.Errors.begin(), o.Errors.end());
    FirstReading.insert(FirstReading.end(), o.FirstReading.begin(), o.FirstReading.end());
    Signed.insert(Signed.end(), o.Signed.begin(), o.Signed.end());
    LeftOut += o.LeftOut;
    Silent += o.Silent;
    Strums += o.Strums;
    Found += o.Found;
    Reported += o.Reported;
    False += o.False;
    Missed += o.Missed;
  }
};

bool gVerbose = false;
std::map<std::string, long> gCauses;  // "cause / source / string" -> count

// The partial of a string played below string i that lies nearest (in
// cents) to string i's reading or target: "E2 x4 +3.1c", or "" when none
// lies within 60 cents.
std::string NearestLowerPartial(const TBenchStrum& truth, std::size_t i, double hz) {
  std::string best;
  double bestCents = 60.0;
  for (std::size_t k = 0; k < i; ++k) {
    const TBenchString& low = truth.Strings[k];
    if (!low.Played) continue;
    const double f = low.TruthHz > 0.0 ? low.TruthHz : low.TargetHz;
    for (int j = 2; j <= 12; ++j) {
      const double c = 1200.0 * std::log2(hz / (j * f));
      if (std::abs(c) < std::abs(bestCents)) {
        bestCents = c;
        char text[64];
        std::snprintf(text, sizeof text, "%s x%d %+.1fc", NoteName(low.Note).c_str(), j, c);
        best = text;
      }
    }
  }
  return best;
}

// Lists the strings of one strum that count against a goal (verbose only).
void Explain(const TStrumTake& take, std::size_t strumIndex, const TBenchStrum& truth, const std::vector<bool>* heard,
             const std::vector<double>* hz, const std::vector<double>& truthHz) {
  if (!gVerbose) return;
  for (std::size_t i = 0; i < truth.Strings.size(); ++i) {
    TBenchString s = truth.Strings[i];
    s.TruthHz = truthHz[i];
    const bool wasHeard = heard != nullptr && (*heard)[i];
    std::string cause;
    char detail[160] = "";
    if (heard == nullptr) {
      cause = "strum not found";
    } else if (!s.Played && wasHeard) {
      cause = "unplayed heard";
      std::snprintf(detail, sizeof detail, "reads %.2f Hz (%+.1fc from target) near %s", (*hz)[i],
                    1200.0 * std::log2((*hz)[i] / s.TargetHz), NearestLowerPartial(truth, i, (*hz)[i]).c_str());
    } else if (s.Played && s.TruthHz > 0.0 && !wasHeard) {
      cause = "missed";
      std::snprintf(detail, sizeof detail, "truth %+.1fc from target; near %s", 1200.0 * std::log2(s.TruthHz / s.TargetHz),
                    NearestLowerPartial(truth, i, s.TruthHz).c_str());
    } else if (s.Played && s.TruthHz > 0.0 && wasHeard) {
      const double e = 1200.0 * std::log2((*hz)[i] / s.TruthHz);
      if (std::abs(e) <= 3.0) continue;
      cause = "off > 3c";
      std::snprintf(detail, sizeof detail, "error %+.1fc (truth %+.1fc from target); near %s", e,
                    1200.0 * std::log2(s.TruthHz / s.TargetHz), NearestLowerPartial(truth, i, s.TruthHz).c_str());
    } else {
      continue;
    }
    std::string played;
    for (const TBenchString& o : truth.Strings) played += o.Played ? "x" : ".";
    std::printf("  %-13s %-13s %3.0f #%zu %s %-4s %-15s %s\n", take.Source.c_str(), take.Tuning.c_str(), take.A4,
                strumIndex, played.c_str(), NoteName(s.Note).c_str(), cause.c_str(), detail);
    ++gCauses[cause + " / " + take.Source + " / " + NoteName(s.Note)];
    ++gCauses[cause + " / all / " + NoteName(s.Note)];
  }
}

// Each string's truth for a reading of the stretch [from, until] seconds:
// the string alone over that stretch (TruthOver); 0 for a string not
// measurable alone.
std::vector<double> TruthsOver(const TBenchStrum& truth, double from, double until) {
  std::vector<double> hz;
  for (const TBenchString& s : truth.Strings) hz.push_back(s.TruthHz > 0.0 ? TruthOver(s, from, until) : 0.0);
  return hz;
}

// Scores one strum's reading (nullptr: not found) against the truths of
// its strings (TruthsOver).
void ScoreStrum(const TBenchStrum& truth, const std::vector<bool>* heard, const std::vector<double>* hz,
                const std::vector<double>& truthHz, TTally& t) {
  for (std::size_t i = 0; i < truth.Strings.size(); ++i) {
    const TBenchString& s = truth.Strings[i];
    const bool wasHeard = heard != nullptr && (*heard)[i];
    if (!s.Played) {
      ++t.LeftOut;
      t.Silent += wasHeard ? 0 : 1;
      continue;
    }
    if (s.TruthHz <= 0.0) continue;
    t.Errors.push_back(wasHeard ? std::abs(1200.0 * std::log2((*hz)[i] / truthHz[i])) : kInfinite);
    if (wasHeard) t.Signed.push_back(1200.0 * std::log2((*hz)[i] / truthHz[i]));
    t.Missed += wasHeard ? 0 : 1;
  }
}

TTally RunOurs(const TStrumTake& take) {
  TStrumAnalyser analyser(take.Rate, *FindTuning(take.Tuning), take.A4);
  std::vector<TStrumReading> readings;
  const std::size_t block = static_cast<std::size_t>(0.04 * take.Rate);
  for (std::size_t at = 0; at < take.Samples.size(); at += block)
    analyser.Feed(std::span<const float>(take.Samples).subspan(at, std::min(block, take.Samples.size() - at)), readings);
  analyser.Finish(readings);
  std::map<std::int64_t, const TStrumReading*> finals, firsts;
  for (const TStrumReading& r : readings) {
    if (!firsts.count(r.Strum)) firsts[r.Strum] = &r;
    if (r.Final) finals[r.Strum] = &r;
  }
  TTally t;
  t.Reported = static_cast<long>(finals.size());
  std::vector<bool> used(finals.size(), false);
  for (const TBenchStrum& strum : take.Strums) {
    ++t.Strums;
    const TStrumReading* match = nullptr;
    std::size_t index = 0;
    for (const auto& [id, r] : finals) {
      if (!used[index] && std::abs(r->OnsetSeconds - strum.OnsetSeconds) <= kOnsetToleranceSeconds) {
        match = r;
        used[index] = true;
        t.FirstReading.push_back(firsts[id]->UntilSeconds - strum.OnsetSeconds);
        break;
      }
      ++index;
    }
    if (match == nullptr) {
      const std::vector<double> truthHz = TruthsOver(strum, 0.0, 0.0);
      ScoreStrum(strum, nullptr, nullptr, truthHz, t);
      Explain(take, static_cast<std::size_t>(t.Strums - 1), strum, nullptr, nullptr, truthHz);
      continue;
    }
    ++t.Found;
    std::vector<bool> heard;
    std::vector<double> hz;
    for (const TStringReading& s : match->Strings) {
      heard.push_back(s.Heard);
      hz.push_back(s.Hz);
    }
    const std::vector<double> truthHz = TruthsOver(strum, match->FromSeconds, match->UntilSeconds);
    ScoreStrum(strum, &heard, &hz, truthHz, t);
    Explain(take, static_cast<std::size_t>(t.Strums - 1), strum, &heard, &hz, truthHz);
  }
  for (const bool u : used) t.False += u ? 0 : 1;
  return t;
}

TTally RunBaseline(const TStrumTake& take, TStrumSpectrum& spectrum) {
  TTally t;
  for (std::size_t k = 0; k < take.Strums.size(); ++k) {
    const TBenchStrum& strum = take.Strums[k];
    ++t.Strums;
    ++t.Found;
    ++t.Reported;
    const double end = k + 1 < take.Strums.size() ? take.Strums[k + 1].OnsetSeconds - 0.05
                                                  : static_cast<double>(take.Samples.size()) / take.Rate;
    const auto from = static_cast<std::size_t>((strum.OnsetSeconds + 0.1) * take.Rate);
    const auto to = std::min(take.Samples.size(), static_cast<std::size_t>(end * take.Rate));
    spectrum.Analyse(std::span<const float>(take.Samples).subspan(from, to - from), take.Rate);
    std::vector<double> hz, level;
    double strongest = 0.0;
    for (const TBenchString& s : strum.Strings) {
      const double band = s.TargetHz * (std::exp2(110.0 / 1200.0) - 1.0);
      const auto peak = TStrumSpectrum::PeakNear(spectrum.Magnitudes(), spectrum.BinHz(), s.TargetHz, band);
      hz.push_back(peak ? peak->Hz : 0.0);
      level.push_back(peak ? peak->Amplitude : 0.0);
      strongest = std::max(strongest, level.back());
    }
    std::vector<bool> heard;
    for (const double l : level) heard.push_back(l > 0.0 && l >= 0.1 * strongest);
    t.FirstReading.push_back(end - strum.OnsetSeconds);
    ScoreStrum(strum, &heard, &hz, TruthsOver(strum, static_cast<double>(from) / take.Rate, static_cast<double>(to) / take.Rate), t);
  }
  return t;
}

void Print(const std::string& source, const char* who, const TTally& t) {
  const double silence = t.LeftOut > 0 ? 100.0 * static_cast<double>(t.Silent) / static_cast<double>(t.LeftOut) : NAN;
  long over3 = 0;
  for (const double e : t.Errors) over3 += std::isfinite(e) && e > 3.0 ? 1 : 0;
  std::printf("%-16s %-9s %6zu %7.2f %8.2f %8.2f %7.1f %6.1f %9.1f %8.1f %7.1f %9.2f\n", source.c_str(), who, t.Errors.size(),
              Percentile(t.Signed, 50.0),
              Percentile(t.Errors, 50.0), Percentile(t.Errors, 95.0),
              100.0 * static_cast<double>(t.Missed) / static_cast<double>(std::max<std::size_t>(1, t.Errors.size())),
              100.0 * static_cast<double>(over3) / static_cast<double>(std::max<std::size_t>(1, t.Errors.size())), silence,
              100.0 * static_cast<double>(t.Found) / static_cast<double>(std::max(1L, t.Strums)),
              100.0 * static_cast<double>(t.False) / static_cast<double>(std::max(1L, t.Reported)),
              Percentile(t.FirstReading, 50.0));
}

// A 60 s stereo WAV of the sampled takes at 44.1 kHz, one after another.
bool WriteMinute(const std::string& path, const std::vector<TStrumTake>& takes) {
  std::vector<float> stereo;
  const std::size_t frames = 60 * 44100;
  for (const TStrumTake& take : takes) {
    if (take.Rate != 44100.0) continue;
    for (const float s : take.Samples) {
      if (stereo.size() >= 2 * frames) break;
      stereo.push_back(s);
      stereo.push_back(s);
    }
  }
  if (stereo.size() < 2 * frames) return false;
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const bool ok = sf_writef_float(file, stereo.data(), static_cast<sf_count_t>(frames)) == static_cast<sf_count_t>(frames);
  return sf_close(file) == 0 && ok;
}

// tavro-scan --strum on path: its wall time and the CPU time (user and
// system) of the whole process, seconds; negative when it failed.
struct TScanTime {
  double Wall = -1.0, Cpu = -1.0;
};
TScanTime TimeScan(const std::string& path) {
  std::fflush(stdout);  // the child must not write our buffered lines again
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execl(TAVRO_SCAN, TAVRO_SCAN, "--strum", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  TScanTime t;
  t.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  gVerbose = (argc > 1 && std::string(argv[1]) == "--verbose") ||
             (std::getenv("TAVRO_BENCH_VERBOSE") != nullptr && std::string(std::getenv("TAVRO_BENCH_VERBOSE")) == "1");
  const std::vector<TSoundFont> fonts = BenchSoundFonts();
  std::vector<std::vector<TStrumTake>> sources;
  std::vector<TStrumTake> sampled;
  for (const TSoundFont& font : fonts) {
    std::vector<TStrumTake> takes = SampledTakes(font, 20261216);
    if (takes.empty()) {
      std::printf("(%s: FluidSynth could not load %s)\n", font.Name.c_str(), font.Path.c_str());
      continue;
    }
    sampled.insert(sampled.end(), takes.begin(), takes.end());
    sources.push_back(std::move(takes));
  }
  sources.push_back(StiffTakes(20261217));

  std::printf("%-16s %-9s %6s %7s %8s %8s %7s %6s %9s %8s %7s %9s\n", "source", "analyser", "strings", "signed", "median", "p95",
              "missed%", ">3c%", "silence%", "found%", "false%", "first(s)");
  TTally allOurs, allBase;
  TStrumSpectrum spectrum;
  double cpu = 0.0, audio = 0.0;
  for (const std::vector<TStrumTake>& takes : sources) {
    TTally ours, base;
    for (const TStrumTake& take : takes) {
      const double before = ThreadCpuSeconds();
      ours.Add(RunOurs(take));
      cpu += ThreadCpuSeconds() - before;
      audio += static_cast<double>(take.Samples.size()) / take.Rate;
      base.Add(RunBaseline(take, spectrum));
    }
    Print(takes.front().Source, "ours", ours);
    Print(takes.front().Source, "baseline", base);
    allOurs.Add(ours);
    allBase.Add(base);
  }
  Print("all", "ours", allOurs);
  Print("all", "baseline", allBase);
  if (gVerbose) {
    std::printf("\ncounts by cause / source / string:\n");
    for (const auto& [key, count] : gCauses) std::printf("  %-45s %ld\n", key.c_str(), count);
  }
  std::printf("analyser alone: %.0fx real time (%.1f s of audio)\n", audio / std::max(cpu, 1e-9), audio);

  char dir[] = "/tmp/bench-strum.XXXXXX";
  if (mkdtemp(dir) != nullptr) {
    const std::string path = std::string(dir) + "/minute.wav";
    if (WriteMinute(path, sampled)) {
      double best = kInfinite, bestCpu = kInfinite;
      for (int run = 0; run < 3; ++run) {
        const TScanTime t = TimeScan(path);
        if (t.Wall > 0.0) best = std::min(best, t.Wall);
        if (t.Cpu > 0.0) bestCpu = std::min(bestCpu, t.Cpu);
      }
      std::printf("tavro-scan --strum on 60 s: %.3f s, %.0fx real time; CPU %.3f s, %.0fx (best of 3, whole process)\n",
                  best, 60.0 / best, bestCpu, 60.0 / bestCpu);
    } else {
      std::printf("tavro-scan --strum speed: not measured (less than 60 s of sampled strums)\n");
    }
    std::remove(path.c_str());
    rmdir(dir);
  }
  return 0;
}
