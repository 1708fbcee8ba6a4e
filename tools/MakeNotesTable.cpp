// Makes the note table "Notes.dat" from our own analysis.
//
// For every note a 21-fret guitar in standard tuning plays from E2 to C#6,
// an equal-tempered tone (A4 = 440 Hz) goes through AnalyseSamples, the very
// analysis the sampler runs, and the bin it reports (PeakBin) is recorded.
// The table's lookup gives a row to every bin above the next row's Key up to
// its own Key, so each row is keyed at the bin a tone a quarter tone above
// its note reports (kept at or above the note's own bin and below the next
// note's): a tone lands on the nearest note. The top row also takes every
// bin up to the top of the scanned range.
//
// Each row's frets are the note's lowest-fret position, 99 on the other
// strings. Rows are written in descending order of Key with CR LF line ends.
//
// Usage: tavro-make-notes-table [output file]   (default: standard output)
// Exit status 1 when the analysis cannot tell two notes apart or a note's
// bin depends on the tone's loudness or phase; nothing is written then.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sampler/BufferAnalysis.h"
#include "synth/GuitarNotes.h"
#include "sampler/NoteTable.h"

namespace {

constexpr double kAmplitude = 60.0;  // a clean, unclipped level

std::int32_t PeakBinOf(double hz, double amplitude, double phase) {
  TFastFourier fft;
  fft.SetSpectrumSize(tavro::kSamplesPerBuffer);
  fft.SetWeightingWindow(fwBlackman);
  const auto samples = tavro::ToneBuffer(hz, amplitude, phase);
  return tavro::AnalyseSamples(samples, fft).PeakBin;
}

// The note's bin, after checking that loudness and phase do not move it.
bool StableBin(int note, std::int32_t& bin) {
  const double hz = tavro::EqualTemperedHz(note);
  bin = PeakBinOf(hz, kAmplitude, 0.0);
  for (const double amplitude : {20.0, 60.0, 120.0}) {
    for (const double phase : {0.0, 0.7, 1.9, 4.0}) {
      const std::int32_t other = PeakBinOf(hz, amplitude, phase);
      if (other != bin) {
        std::cerr << "tavro-make-notes-table: note " << note << " gives bin " << bin << " and " << other
                  << " (amplitude " << amplitude << ", phase " << phase << ")\n";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = tavro::kHighestGuitarNote - tavro::kLowestGuitarNote + 1;
  std::vector<std::int32_t> bins(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!StableBin(tavro::kLowestGuitarNote + i, bins[static_cast<std::size_t>(i)])) return 1;
    if (i > 0 && bins[static_cast<std::size_t>(i)] <= bins[static_cast<std::size_t>(i - 1)]) {
      std::cerr << "tavro-make-notes-table: notes " << tavro::kLowestGuitarNote + i - 1 << " and "
                << tavro::kLowestGuitarNote + i << " share bin " << bins[static_cast<std::size_t>(i)] << "\n";
      return 1;
    }
  }

  std::vector<TNoteEntry> rows;  // highest note first
  for (int i = count - 1; i >= 0; --i) {
    const int note = tavro::kLowestGuitarNote + i;
    const std::int32_t bin = bins[static_cast<std::size_t>(i)];
    TNoteEntry row = tavro::GuitarNote(note);
    if (i == count - 1) {
      row.Key = tavro::kLastScannedPoint - 1;
    } else {
      const std::int32_t quarterUp = PeakBinOf(tavro::EqualTemperedHz(note) * std::pow(2.0, 1.0 / 24.0), kAmplitude, 0.0);
      const std::int32_t nextBin = bins[static_cast<std::size_t>(i + 1)];
      row.Key = std::clamp(quarterUp, bin, nextBin - 1);
    }
    std::cerr << tavro::NoteLogLine(row) << "  " << tavro::EqualTemperedHz(note) << " Hz  bin " << bin << "  key "
              << row.Key << "\n";
    rows.push_back(row);
  }

  std::ostringstream table;
  tavro::WriteNoteTable(table, rows);
  if (argc > 1) {
    std::ofstream out(argv[1], std::ios::binary);
    out << table.str();
    if (!out) {
      std::cerr << "tavro-make-notes-table: cannot write " << argv[1] << "\n";
      return 1;
    }
  } else {
    std::cout << table.str();
  }
  return 0;
}
