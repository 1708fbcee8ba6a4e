// bench_note_accuracy: how often the note table names the note being played,
// measured through the real program's analysis (tavro-scan --buffers) on WAV
// files written here, for three tables side by side:
//   - exact-bin: each note keyed at the bin an in-tune pure tone gives (the
//     naive table a pure tone alone suggests);
//   - pure-tone: what tools/tavro-make-notes-table writes (keys a quarter tone up),
//     regenerated into a temporary folder in this run;
//   - shipped: data/Notes.dat (tools/tavro-tune-notes-table).
// Sound sets, every one scored on loud buffers only:
//   - in-tune pure tones at amplitudes and phases the generator does not use;
//   - plucked-string takes from the held-out seeds (PluckTakes), which the
//     generator never saw;
//   - sampled guitars: the General MIDI sound font's four guitars played
//     through FluidSynth (a recording of real strings, not one of our models).
// Wrong names are split into octave errors (same note name, other octave),
// semitone errors (one semitone off) and others. Also checks that
// tavro-tune-notes-table still writes the shipped table.
//
// Run by scripts/bench.sh; arguments are ignored (the script passes Google
// Benchmark options to every program). Exit status 1 when a step fails.
#include <fluidsynth.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/NoteAccuracyScore.h"
#include "sampler/BufferAnalysis.h"
#include "synth/GuitarNotes.h"
#include "sampler/NoteTable.h"
#include "synth/PluckTakes.h"

namespace fs = std::filesystem;
using tavro::bench::TScore;

namespace {

constexpr int kHeldOutTakes = 12;  // per note

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Run(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::cerr << "bench_note_accuracy: failed: " << command << "\n";
  return false;
}

// The exact-bin table: every note keyed at the bin an in-tune pure tone of
// it gives (the top note at the top of the scanned range).
std::string ExactBinTable() {
  TFastFourier fft;
  fft.SetSpectrumSize(tavro::kSamplesPerBuffer);
  fft.SetWeightingWindow(fwBlackman);
  std::vector<TNoteEntry> rows;
  for (int note = tavro::kHighestGuitarNote; note >= tavro::kLowestGuitarNote; --note) {
    TNoteEntry row = tavro::GuitarNote(note);
    row.Key = note == tavro::kHighestGuitarNote
                  ? tavro::kLastScannedPoint - 1
                  : tavro::AnalyseSamples(tavro::ToneBuffer(tavro::EqualTemperedHz(note), 60.0, 0.0), fft).PeakBin;
    rows.push_back(row);
  }
  std::ostringstream out;
  tavro::WriteNoteTable(out, rows);
  return out.str();
}

// A sound set: its WAV and the note played in each of its buffers.
struct TSoundSet {
  std::string Name;
  fs::path Wav;
  std::vector<int> Notes;
};

TSoundSet PureTones(const fs::path& dir) {
  TSoundSet set{"pure tones, in tune", dir / "pure.wav", {}};
  std::vector<std::uint8_t> samples;
  for (int note = tavro::kLowestGuitarNote; note <= tavro::kHighestGuitarNote; ++note)
    for (const double amplitude : {10.0, 33.0, 70.0, 115.0})
      for (const double phase : {0.35, 2.6, 5.1}) {
        const auto buffer = tavro::ToneBuffer(tavro::EqualTemperedHz(note), amplitude, phase);
        samples.insert(samples.end(), buffer.begin(), buffer.end());
        set.Notes.push_back(note);
      }
  tavro::bench::WriteCaptureWav(set.Wav, samples);
  return set;
}

TSoundSet HeldOutPlucks(const fs::path& dir) {
  TSoundSet set{"plucked, held out", dir / "plucked.wav", {}};
  std::vector<std::uint8_t> samples;
  for (int note = tavro::kLowestGuitarNote; note <= tavro::kHighestGuitarNote; ++note)
    for (int t = 0; t < kHeldOutTakes; ++t)
      for (const tavro::TCaptureBuffer& buffer : tavro::TakeBuffers(tavro::RandomTake(note, tavro::kHeldOutSeedBase, t))) {
        samples.insert(samples.end(), buffer.begin(), buffer.end());
        set.Notes.push_back(note);
      }
  tavro::bench::WriteCaptureWav(set.Wav, samples);
  return set;
}

// The sound font's nylon, steel, jazz and clean electric guitars, every note
// at a firm touch, the first 0.1 s (the attack) left out.
TSoundSet SampledGuitars(const fs::path& dir, const std::string& soundFont) {
  TSoundSet set{"sampled guitars", dir / "sampled.wav", {}};
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", 11025.0);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (fluid_synth_sfload(synth, soundFont.c_str(), 1) < 0) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return set;
  }
  std::vector<std::uint8_t> samples;
  constexpr int kSkip = 1103;  // 0.1 s
  constexpr int kBuffers = 3;
  std::vector<float> left(kSkip + kBuffers * tavro::kSamplesPerBuffer), right(left.size());
  for (const int program : {24, 25, 26, 27}) {
    fluid_synth_program_change(synth, 0, program);
    for (int note = tavro::kLowestGuitarNote; note <= tavro::kHighestGuitarNote; ++note) {
      fluid_synth_noteon(synth, 0, note, 100);
      fluid_synth_write_float(synth, static_cast<int>(left.size()), left.data(), 0, 1, right.data(), 0, 1);
      fluid_synth_all_sounds_off(synth, 0);
      std::vector<double> wave(left.begin() + kSkip, left.end());
      double peak = 0.0;
      for (const double x : wave) peak = std::max(peak, std::abs(x));
      if (peak > 0.0)
        for (double& x : wave) x /= peak;
      const std::vector<std::uint8_t> take = tavro::ToCaptureSamples(wave, 80.0);
      samples.insert(samples.end(), take.begin(), take.end());
      for (int b = 0; b < kBuffers; ++b) set.Notes.push_back(note);
    }
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  tavro::bench::WriteCaptureWav(set.Wav, samples);
  return set;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("tavro-note-accuracy-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path shipped = fs::path(TAVRO_SOURCE_DIR) / "data" / "Notes.dat";
  const fs::path pure = dir / "PureTone.dat", exact = dir / "ExactBin.dat", retuned = dir / "Tuned.dat";
  bool ok = Run(std::string(MAKE_NOTES_TABLE) + " " + pure.string() + " 2>/dev/null") &&
            Run(std::string(TUNE_NOTES_TABLE) + " " + retuned.string() + " 2>/dev/null");
  if (ok) {
    std::ofstream(exact, std::ios::binary) << ExactBinTable();
    std::cout << "tavro-tune-notes-table writes the shipped table: "
              << (ReadFile(retuned) == ReadFile(shipped) ? "yes" : "NO (regenerate data/Notes.dat)") << "\n";
  }
  std::vector<TSoundSet> sets;
  if (ok) {
    sets.push_back(PureTones(dir));
    sets.push_back(HeldOutPlucks(dir));
    sets.push_back(SampledGuitars(dir, SOUND_FONT));
    if (sets.back().Notes.empty()) std::cout << "(no sound font at " << SOUND_FONT << ": sampled guitars left out)\n";
  }
  const std::array<std::pair<const char*, fs::path>, 3> tables = {
      {{"exact-bin", exact}, {"pure-tone", pure}, {"shipped", shipped}}};
  std::cout << "loud buffers named right [octave errors, semitone errors, other]\n";
  std::printf("%-22s %6s", "sound set", "loud");
  for (const auto& [name, path] : tables) std::printf("  %-30s", name);
  std::printf("\n");
  for (const TSoundSet& set : sets) {
    if (set.Notes.empty()) continue;
    std::vector<TScore> scores;
    for (const auto& [name, path] : tables) {
      std::optional<TScore> score = tavro::bench::ScoreWithScan(TAVRO_SCAN, path, set.Wav, set.Notes);
      if (!score) {
        ok = false;
        break;
      }
      scores.push_back(*score);
    }
    if (scores.size() != tables.size()) break;
    std::printf("%-22s %6ld", set.Name.c_str(), scores.front().Loud);
    for (const TScore& s : scores) {
      char cell[64];
      std::snprintf(cell, sizeof cell, "%5.1f %% [%4.1f, %4.1f, %4.1f]", s.Percent(s.Right), s.Percent(s.Octave),
                    s.Percent(s.Semitone), s.Percent(s.Other));
      std::printf("  %-30s", cell);
    }
    std::printf("\n");
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
