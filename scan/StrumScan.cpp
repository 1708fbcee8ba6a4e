/*
 * Runs a strum scan: blocks from TPitchInput go to TStrumAnalyser, final readings are written as
 * they appear, and progress follows the frames fed. Report clears the readings after each call, so
 * none is written twice.
 */
#include "scan/StrumScan.h"

#include <cstdio>
#include <vector>

#include "scan/PitchInput.h"
#include "scan/ScanEnd.h"
#include "scan/ScanProgress.h"
#include "scan/StrumReport.h"
#include "tuner/StrumAnalyser.h"

namespace tavro {

namespace {

void Report(std::vector<TStrumReading>& readings, TReportWriter& report) {
  for (const TStrumReading& reading : readings)
    if (reading.Final)
      for (const std::string& line : StrumReportLines(reading)) report.Add(line);
  readings.clear();
}

}  // namespace

int RunStrumScan(TAudioDecoder& decoder, const std::string& audioName, const TTuning& tuning, double a4Hz,
                 TReportWriter& report) {
  const std::int64_t length = decoder.Frames();
  // An unknown length (Frames -1 or 0) gives a progress line without a percentage.
  TScanProgress progress(length > 0 ? static_cast<double>(length) / decoder.Rate() : -1.0);
  TPitchInput input(decoder);
  TStrumAnalyser analyser(input.Rate(), tuning, a4Hz);
  std::vector<TStrumReading> readings;
  std::int64_t fed = 0;
  while (!report.Failed()) {
    const std::span<const float> block = input.Next();
    if (block.empty()) break;
    fed += static_cast<std::int64_t>(block.size());
    analyser.Feed(block, readings);
    Report(readings, report);
    progress.Update(static_cast<double>(fed) / input.Rate());
  }
  // Flushing the analyser is skipped after a write or decode error, so no late readings follow a
  // failure.
  if (!report.Failed() && input.Error().empty()) {
    analyser.Finish(readings);
    Report(readings, report);
  }
  progress.Finish();
  return EndOfScan(input.Decoded(), input.Error(), audioName, report);
}

}  // namespace tavro
