// Makes the note table "Notes.dat" from our own analysis of notes played the
// way a guitar plays them.
//
// A pure tone's PeakBin is the bin just below its strongest bin. On a
// plucked string the second harmonic is strong enough to take one of the
// three tracked places from that lower neighbour, so PeakBin lands one bin
// higher than for a pure tone of the same pitch (and on the low strings,
// whose fundamental the body hardly radiates, sometimes near the octave).
// A table keyed on pure tones alone then names the next note up.
//
// So for every note from E2 to C#6 this runs AnalyseSamples, the analysis
// the sampler runs, over
//   - pure equal-tempered tones (A4 = 440 Hz) at several amplitudes and
//     phases, exactly in tune and up to 10 cents off, and
//   - plucked-string takes (PluckTakes: two string models, varied tuning,
//     pick position, brightness, decay, body and loudness, attack skipped),
// counts which notes produce each PeakBin, and names each bin after the note
// that produces it most often. One constraint overrides the count: a bin
// that an in-tune pure tone of a note produces (at any tested amplitude or
// phase) is named after that note, so every clean tone stays right. Bins no
// tone produced, or only a handful of times (stray harmonics of low notes),
// are named after the note nearest in pitch to a pure tone landing there.
//
// Consecutive bins with the same note become one row, keyed at the run's top
// bin (the lookup gives a row every bin above the next row's Key up to its
// own). Rows carry the note's lowest-fret position and are written in
// descending order of Key with CR LF line ends. Fixed seeds: the same build
// writes the same table every time.
//
// Usage: tavro-tune-notes-table [output file] [takes per note]
//        (default: standard output, 160 takes)
// Exit status 1 when two notes need the same bin, or the written table does
// not read back as built; nothing is written then.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sampler/BufferAnalysis.h"
#include "synth/GuitarNotes.h"
#include "sampler/NoteTable.h"
#include "synth/PluckTakes.h"

namespace {

using tavro::kHighestGuitarNote;
using tavro::kLowestGuitarNote;

constexpr int kNotes = kHighestGuitarNote - kLowestGuitarNote + 1;
constexpr int kFirstBin = tavro::kFirstScannedPoint - 1;  // 14
constexpr int kLastBin = tavro::kLastScannedPoint - 1;    // 209
constexpr int kBins = kLastBin + 1;

// Amplitudes from a quiet to a full, unclipped tone; phases spread round the circle.
constexpr std::array<double, 5> kPureAmplitudes = {6.0, 20.0, 45.0, 90.0, 125.0};
constexpr std::array<double, 4> kPurePhases = {0.0, 0.7, 1.9, 4.0};
// Fewer votes than this leave a bin to the note nearest in pitch.
constexpr int kMinVotes = 8;
constexpr std::array<double, 4> kPureDetunes = {-10.0, -5.0, 5.0, 10.0};  // cents

struct Analyser {
  TFastFourier fft;
  Analyser() {
    fft.SetSpectrumSize(tavro::kSamplesPerBuffer);
    fft.SetWeightingWindow(fwBlackman);
  }
  tavro::TAnalysis operator()(std::span<const std::uint8_t, tavro::kSamplesPerBuffer> s) {
    return tavro::AnalyseSamples(s, fft);
  }
};

// votes[bin][note - kLowestGuitarNote]: loud buffers of that note giving that PeakBin.
using Votes = std::vector<std::array<int, kNotes>>;

// The note a pure tone landing on bin would be nearest to: its strongest bin
// is bin + 1.
int NearestNote(int bin) {
  const double hz = (bin + 1) * tavro::kHzPerBin;
  const int note = static_cast<int>(std::lround(69.0 + 12.0 * std::log2(hz / 440.0)));
  return std::clamp(note, kLowestGuitarNote, kHighestGuitarNote);
}

std::string Name(int note) { return tavro::NoteLogLine(tavro::GuitarNote(note)).substr(0, 4); }

double Accuracy(const std::vector<int>& noteOfBin, const Votes& votes) {
  long right = 0, all = 0;
  for (int bin = 0; bin < kBins; ++bin)
    for (int i = 0; i < kNotes; ++i) {
      all += votes[static_cast<std::size_t>(bin)][static_cast<std::size_t>(i)];
      if (noteOfBin[static_cast<std::size_t>(bin)] == kLowestGuitarNote + i)
        right += votes[static_cast<std::size_t>(bin)][static_cast<std::size_t>(i)];
    }
  return all > 0 ? static_cast<double>(right) / static_cast<double>(all) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int takes = argc > 2 ? std::atoi(argv[2]) : 160;
  Analyser analyse;
  std::vector<int> required(kBins, 0);  // note an in-tune pure tone needs there, 0: none
  Votes votes(kBins), pluckVotes(kBins);
  for (auto& v : votes) v.fill(0);
  for (auto& v : pluckVotes) v.fill(0);

  for (int note = kLowestGuitarNote; note <= kHighestGuitarNote; ++note) {
    const std::size_t n = static_cast<std::size_t>(note - kLowestGuitarNote);
    for (const double amplitude : kPureAmplitudes)
      for (const double phase : kPurePhases) {
        const tavro::TAnalysis a = analyse(tavro::ToneBuffer(tavro::EqualTemperedHz(note), amplitude, phase));
        if (!a.Loud) continue;  // the table is never asked about a quiet buffer
        int& need = required[static_cast<std::size_t>(a.PeakBin)];
        if (need != 0 && need != note) {
          std::cerr << "tavro-tune-notes-table: " << Name(need) << " and " << Name(note) << " both need bin " << a.PeakBin
                    << "\n";
          return 1;
        }
        need = note;
        ++votes[static_cast<std::size_t>(a.PeakBin)][n];
        for (const double cents : kPureDetunes) {
          const double hz = tavro::EqualTemperedHz(note) * std::pow(2.0, cents / 1200.0);
          const tavro::TAnalysis d = analyse(tavro::ToneBuffer(hz, amplitude, phase));
          if (d.Loud) ++votes[static_cast<std::size_t>(d.PeakBin)][n];
        }
      }
    for (int t = 0; t < takes; ++t)
      for (const tavro::TCaptureBuffer& buffer : tavro::TakeBuffers(tavro::RandomTake(note, tavro::kTuningSeedBase, t))) {
        const tavro::TAnalysis a = analyse(buffer);
        if (!a.Loud) continue;
        ++votes[static_cast<std::size_t>(a.PeakBin)][n];
        ++pluckVotes[static_cast<std::size_t>(a.PeakBin)][n];
      }
  }

  std::vector<int> noteOfBin(kBins, 0), nearest(kBins, 0), unconstrained(kBins, 0);
  for (int bin = 0; bin < kBins; ++bin) {
    const auto& v = votes[static_cast<std::size_t>(bin)];
    const auto most = std::max_element(v.begin(), v.end());  // ties: the lower note
    const int voted = kLowestGuitarNote + static_cast<int>(most - v.begin());
    int note = NearestNote(bin);
    nearest[static_cast<std::size_t>(bin)] = note;
    // A bin that only a stray harmonic of some low note ever reached keeps
    // the note nearest in pitch: a few votes are chance, not a pattern.
    if (*most >= kMinVotes) note = voted;
    unconstrained[static_cast<std::size_t>(bin)] = note;
    if (required[static_cast<std::size_t>(bin)] != 0) note = required[static_cast<std::size_t>(bin)];
    noteOfBin[static_cast<std::size_t>(bin)] = note;
  }
  // Bins below the scanned range never come from a loud buffer; they share
  // the lowest scanned bin's row.
  for (int bin = 0; bin < kFirstBin; ++bin) noteOfBin[static_cast<std::size_t>(bin)] = noteOfBin[kFirstBin];

  std::vector<TNoteEntry> rows;  // highest Key first
  for (int bin = kLastBin; bin >= 0; --bin) {
    const int note = noteOfBin[static_cast<std::size_t>(bin)];
    if (bin == kLastBin || note != noteOfBin[static_cast<std::size_t>(bin + 1)]) {
      TNoteEntry row = tavro::GuitarNote(note);
      row.Key = bin;
      rows.push_back(row);
    }
  }

  std::ostringstream table;
  tavro::WriteNoteTable(table, rows);
  // Read the table back through the lookup the sampler uses.
  for (int bin = kFirstBin; bin <= kLastBin; ++bin) {
    tavro::TTextReader reader(table.str());
    const tavro::TNoteLookup found = tavro::LookupNote(reader, bin);
    const TNoteEntry want = tavro::GuitarNote(noteOfBin[static_cast<std::size_t>(bin)]);
    if (!found.Row || tavro::NoteLogLine(*found.Row) != tavro::NoteLogLine(want)) {
      std::cerr << "tavro-tune-notes-table: bin " << bin << " does not read back as " << Name(noteOfBin[static_cast<std::size_t>(bin)])
                << "\n";
      return 1;
    }
  }

  std::cerr << "tavro-tune-notes-table: " << rows.size() << " rows from " << takes << " takes a note; on the takes it learnt from: "
            << "plucked right " << Accuracy(noteOfBin, pluckVotes) * 100.0 << " %, nearest-pitch naming "
            << Accuracy(nearest, pluckVotes) * 100.0 << " %, by votes alone without the pure-tone rule "
            << Accuracy(unconstrained, pluckVotes) * 100.0 << " %\n";
  if (argc > 1 && std::string(argv[1]) != "-") {
    std::ofstream out(argv[1], std::ios::binary);
    out << table.str();
    if (!out) {
      std::cerr << "tavro-tune-notes-table: cannot write " << argv[1] << "\n";
      return 1;
    }
  } else {
    std::cout << table.str();
  }
  return 0;
}
