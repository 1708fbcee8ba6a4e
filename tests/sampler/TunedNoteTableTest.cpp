// The shipped note table against plucked notes it was not built from: the
// held-out takes (PluckTakes' held-out seeds), analysed and looked up in
// process exactly as the sampler does. A fixed property of the committed
// data, not a measurement: the same build gives the same counts every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sampler/BufferAnalysis.h"
#include "synth/GuitarNotes.h"
#include "sampler/NoteTable.h"
#include "synth/PluckTakes.h"

namespace {

constexpr int kTakesPerNote = 8;

std::string SourceFile(const std::string& relative) {
  const char* source = std::getenv("TAVRO_SOURCE_DIR");
  const std::filesystem::path path = std::filesystem::path(source ? source : ".") / relative;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TFastFourier& Fft() {
  static TFastFourier fft;
  fft.SetSpectrumSize(tavro::kSamplesPerBuffer);
  fft.SetWeightingWindow(fwBlackman);
  return fft;
}

// Every note keyed at the bin an in-tune pure tone gives: the table a pure
// tone alone suggests, which sends a one-bin-high PeakBin to the next note up.
std::string ExactBinTable() {
  std::vector<TNoteEntry> rows;
  for (int note = tavro::kHighestGuitarNote; note >= tavro::kLowestGuitarNote; --note) {
    TNoteEntry row = tavro::GuitarNote(note);
    row.Key = note == tavro::kHighestGuitarNote
                  ? tavro::kLastScannedPoint - 1
                  : tavro::AnalyseSamples(tavro::ToneBuffer(tavro::EqualTemperedHz(note), 60.0, 0.0), Fft()).PeakBin;
    rows.push_back(row);
  }
  std::ostringstream out;
  tavro::WriteNoteTable(out, rows);
  return out.str();
}

struct Played {
  int Note;
  std::int32_t PeakBin;
};

// The loud buffers of the held-out takes, every note from E2 to C#6.
const std::vector<Played>& HeldOutBuffers() {
  static const std::vector<Played> played = [] {
    std::vector<Played> all;
    for (int note = tavro::kLowestGuitarNote; note <= tavro::kHighestGuitarNote; ++note)
      for (int t = 0; t < kTakesPerNote; ++t)
        for (const tavro::TCaptureBuffer& b : tavro::TakeBuffers(tavro::RandomTake(note, tavro::kHeldOutSeedBase, t))) {
          const tavro::TAnalysis a = tavro::AnalyseSamples(b, Fft());
          if (a.Loud) all.push_back({note, a.PeakBin});
        }
    return all;
  }();
  return played;
}

double ShareNamedRight(const std::string& table) {
  long right = 0;
  for (const Played& p : HeldOutBuffers()) {
    tavro::TTextReader reader(table);
    const tavro::TNoteLookup found = tavro::LookupNote(reader, p.PeakBin);
    if (found.Row && tavro::NoteLogLine(*found.Row) == tavro::NoteLogLine(tavro::GuitarNote(p.Note))) ++right;
  }
  return static_cast<double>(right) / static_cast<double>(HeldOutBuffers().size());
}

TEST(TunedNoteTable, HeldOutTakesGiveLoudBuffersAcrossTheRange) {
  // Most buffers of a held note are loud; the score below stands on them.
  EXPECT_GT(HeldOutBuffers().size(), std::size_t{kTakesPerNote * tavro::kBuffersPerTake * 46 * 3 / 4});
}

TEST(TunedNoteTable, NamesHeldOutPluckedNotesClearlyMoreOftenThanTheExactBinTable) {
  const double shipped = ShareNamedRight(SourceFile("data/Notes.dat"));
  const double exactBin = ShareNamedRight(ExactBinTable());
  EXPECT_GT(shipped, exactBin + 0.15) << "shipped " << shipped << ", exact-bin " << exactBin;
}

// tools/tavro-make-notes-table's table (keys a quarter tone above each note's bin)
// already catches most one-bin-high buffers; the tuned table must not lose
// any ground to it.
TEST(TunedNoteTable, NamesHeldOutPluckedNotesAtLeastAsOftenAsThePureToneTable) {
  const double shipped = ShareNamedRight(SourceFile("data/Notes.dat"));
  const double pureTone = ShareNamedRight(SourceFile("tests/sampler/data/PureToneNotes.dat"));
  EXPECT_GE(shipped, pureTone) << "shipped " << shipped << ", pure-tone " << pureTone;
}

}  // namespace
