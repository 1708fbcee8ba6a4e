#include "app/MainUnit.h"

bool TMain::AnalyseBuffer(std::span<const std::uint8_t, tavro::kSamplesPerBuffer> buffer) {
  const tavro::TAnalysis a = tavro::AnalyseSamples(buffer, FFT1);
  Level = a.Level;
  PeakBin = a.PeakBin;
  return a.Loud;
}

// Stub: the note table arrives with the windows work.
void FindNote() {}
