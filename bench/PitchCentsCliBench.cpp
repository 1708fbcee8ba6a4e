// bench_pitch_cents_cli: the cents that tavro-scan --pitch prints, through
// its command line, beside aubio's command-line aubiopitch on the same files.
// Tones: every note from E2 to E6 at random detunings within +-45 cents
// (fixed seed), 0.6 s each, as the waves of bench/pitch/SteadyTones.h
// (band-limited and naive square, sawtooth and pulse, sine, stiff string),
// one after another in a 44.1 kHz stereo 16-bit WAV per wave and reference
// (A4 = 440, 442, 415 Hz), run with --a4 at that reference.
// Scored: the frames whose centre lies at least 100 ms after a tone's start
// and 100 ms before its end. A frame's error is the distance in cents
// between the note and cents it reads (our columns 3 and 4; aubiopitch's
// frequency read against the same reference) and the tone's true note and
// cents; a frame without pitch counts as an infinite error. Goal for ours:
// median <= 0.5 cents, 95th percentile <= 2 cents, for every wave and
// reference. Then the sines from 1.7 to 8 kHz in one file: a frame with a
// pitch more than 50 cents from the tone's is wrong; goal for ours: none.
// Run by scripts/bench.sh; arguments are ignored.
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pitch/Scores.h"
#include "bench/pitch/SteadyTones.h"
#include "tests/tuner/ToneWaves.h"
#include "tuner/NoteNames.h"

using tavro::testing::TWave;

namespace {

constexpr double kRate = 44100.0;
constexpr double kMarginSeconds = 0.1;
constexpr int kAubioHop = 882;  // 20 ms, the hop of tavro-scan --pitch

struct TTone {
  double Hz = 0.0;
  double Start = 0.0;  // seconds from the file's start
};

// Writes the tones one after another into path; their frequencies and
// starts into tones.
bool WriteTones(const std::string& path, const std::vector<tavro::bench::TSteadyTone>& steadies,
                std::vector<TTone>& tones) {
  std::vector<float> stereo;
  for (const tavro::bench::TSteadyTone& steady : steadies) {
    tones.push_back(TTone{steady.Hz, static_cast<double>(stereo.size() / 2) / kRate});
    for (const float s : steady.Samples) {
      stereo.push_back(s);
      stereo.push_back(s);
    }
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(kRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t frames = static_cast<sf_count_t>(stereo.size() / 2);
  const bool written = sf_writef_float(file, stereo.data(), frames) == frames;
  return sf_close(file) == 0 && written;
}

// A frame read by a program: its centre and, when it has a pitch, the note
// and cents against the reference.
struct TRead {
  double Seconds = 0.0;
  std::optional<double> TotalCents;  // 100 * note + cents
};

// The output lines of command, or nothing when it failed.
std::optional<std::vector<std::string>> RunLines(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  char chunk[4096];
  while (std::fgets(chunk, sizeof chunk, pipe)) {
    line += chunk;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  if (pclose(pipe) != 0) return std::nullopt;
  return lines;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// tavro-scan --pitch --a4 a4 path: columns 1, 3 and 4 as they are printed.
std::optional<std::vector<TRead>> ReadOurs(const std::string& path, double a4) {
  char a4Text[32];
  std::snprintf(a4Text, sizeof a4Text, "%g", a4);
  const auto lines = RunLines(Quoted(TAVRO_SCAN) + " --pitch --a4 " + a4Text + " " + Quoted(path));
  if (!lines) return std::nullopt;
  std::vector<TRead> reads;
  for (const std::string& line : *lines) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    while (f.size() < 4) f.emplace_back();
    TRead read;
    read.Seconds = std::stod(f[0]);
    if (!f[2].empty()) read.TotalCents = 100.0 * tavro::NoteFromName(f[2]) + std::stod(f[3]);
    reads.push_back(read);
  }
  return reads;
}

// aubiopitch on path at our hop: "time frequency" per frame, 0 Hz for none.
std::optional<std::vector<TRead>> ReadAubio(const std::string& path, double a4) {
  const auto lines = RunLines("aubiopitch -i " + Quoted(path) + " -H " + std::to_string(kAubioHop) + " 2>/dev/null");
  if (!lines) return std::nullopt;
  std::vector<TRead> reads;
  for (const std::string& line : *lines) {
    std::stringstream fields(line);
    double seconds = 0.0, hz = 0.0;
    if (!(fields >> seconds >> hz)) continue;
    TRead read;
    read.Seconds = seconds;
    if (hz > 0.0) {
      const tavro::TNoteReading reading = tavro::ReadNote(hz, a4);
      read.TotalCents = 100.0 * reading.Note + reading.Cents;
    }
    reads.push_back(read);
  }
  return reads;
}

struct TScore {
  double Median = 0.0, P95 = 0.0, NoPitchPercent = 0.0;
  long Frames = 0, Wrong = 0;  // frames scored; frames with a pitch more than 50 cents off
};

TScore Score(const std::vector<TRead>& reads, const std::vector<TTone>& tones, double a4) {
  std::vector<double> errors;
  long noPitch = 0, wrong = 0;
  std::size_t next = 0;
  for (const TTone& tone : tones) {
    const tavro::TNoteReading truth = tavro::ReadNote(tone.Hz, a4);
    const double trueTotal = 100.0 * truth.Note + truth.Cents;
    const double end = tone.Start + tavro::bench::kSteadyToneSeconds;
    for (; next < reads.size() && reads[next].Seconds < end - kMarginSeconds; ++next) {
      if (reads[next].Seconds < tone.Start + kMarginSeconds) continue;
      if (!reads[next].TotalCents) {
        ++noPitch;
        errors.push_back(std::numeric_limits<double>::infinity());
      } else {
        errors.push_back(std::abs(*reads[next].TotalCents - trueTotal));
        if (errors.back() > 50.0) ++wrong;
      }
    }
  }
  TScore score;
  score.Median = tavro::bench::Percentile(errors, 50);
  score.P95 = tavro::bench::Percentile(errors, 95);
  score.NoPitchPercent = errors.empty() ? 100.0 : 100.0 * static_cast<double>(noPitch) / errors.size();
  score.Frames = static_cast<long>(errors.size());
  score.Wrong = wrong;
  return score;
}

std::string Cell(const std::optional<TScore>& s) {
  if (!s) return "failed";
  char cell[64];
  std::snprintf(cell, sizeof cell, "%6.3f / %-7.3f [%4.1f%%]", s->Median, s->P95, s->NoPitchPercent);
  return cell;
}

}  // namespace

int main() {
  char folder[] = "/tmp/tavro-pitch-cents.XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("bench_pitch_cents_cli: mkdtemp");
    return 1;
  }
  std::printf("== tavro-scan --pitch --a4 A4, 44.1 kHz stereo 16-bit WAV, steady tones E2..E6:\n"
              "   |error| in cents, median / 95th percentile [no pitch %%]\n");
  std::printf("%-6s %-15s  %-26s  %-26s\n", "A4", "wave", "tavro-scan --pitch", "aubiopitch (yinfft, 20 ms)");
  bool met = true;
  std::uint32_t seed = 7;
  for (const double a4 : {440.0, 442.0, 415.0})
    for (const TWave wave : tavro::bench::kSteadyToneWaves) {
      const std::string path = std::string(folder) + "/tones.wav";
      std::vector<TTone> tones;
      if (!WriteTones(path, tavro::bench::SteadyTones(wave, a4, kRate, seed++), tones)) {
        std::fprintf(stderr, "bench_pitch_cents_cli: cannot write %s\n", path.c_str());
        return 1;
      }
      std::optional<TScore> ours, aubio;
      if (const auto reads = ReadOurs(path, a4)) ours = Score(*reads, tones, a4);
      if (const auto reads = ReadAubio(path, a4)) aubio = Score(*reads, tones, a4);
      std::printf("%-6g %-15s  %-26s  %-26s\n", a4, tavro::testing::WaveName(wave), Cell(ours).c_str(),
                  Cell(aubio).c_str());
      std::fflush(stdout);
      if (!ours || !(ours->Median <= 0.5 && ours->P95 <= 2.0)) met = false;
      std::filesystem::remove(path);
    }
  // The sines above the range, at A4 = 440.
  const std::string path = std::string(folder) + "/sweep.wav";
  std::vector<tavro::bench::TSteadyTone> sweep;
  for (const double hz : tavro::bench::AboveRangeSweepHz())
    sweep.push_back({hz, tavro::testing::WaveTone(TWave::Sine, hz, kRate, tavro::bench::kSteadyToneSeconds, 0.5, 0.3)});
  std::vector<TTone> tones;
  if (!WriteTones(path, sweep, tones)) {
    std::fprintf(stderr, "bench_pitch_cents_cli: cannot write %s\n", path.c_str());
    return 1;
  }
  std::optional<TScore> ours, aubio;
  if (const auto reads = ReadOurs(path, 440.0)) ours = Score(*reads, tones, 440.0);
  if (const auto reads = ReadAubio(path, 440.0)) aubio = Score(*reads, tones, 440.0);
  std::printf("\n== sines 1.7 .. 8 kHz (1/48 octave apart): frames with a pitch more than 50 cents off / frames\n");
  const auto wrongCell = [](const std::optional<TScore>& s) {
    return s ? std::to_string(s->Wrong) + " / " + std::to_string(s->Frames) : std::string("failed");
  };
  std::printf("  tavro-scan --pitch  %s\n  aubiopitch (yinfft) %s\n", wrongCell(ours).c_str(), wrongCell(aubio).c_str());
  std::filesystem::remove(path);
  std::filesystem::remove(folder);
  std::printf("goal for tavro-scan --pitch (median <= 0.5, p95 <= 2 cents everywhere): %s\n", met ? "met" : "NOT MET");
  std::printf("goal for tavro-scan --pitch (no wrong pitch on sines 1.7 .. 8 kHz): %s\n",
              ours && ours->Wrong == 0 ? "met" : "NOT MET");
  return 0;
}
