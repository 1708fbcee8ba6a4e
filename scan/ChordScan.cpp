/*
 * Runs one chord scan. Blocks from TPitchInput feed the recogniser, each event it yields passes
 * through TChordLines into the report, and the progress line follows the seconds fed. After the
 * loop, the held-back line is flushed, the progress line is finished, and EndOfScan decides the
 * exit status.
 */
#include "scan/ChordScan.h"

#include <cstdio>

#include "chords/ChordRecogniser.h"
#include "scan/ChordReport.h"
#include "scan/PitchInput.h"
#include "scan/ScanEnd.h"
#include "scan/ScanProgress.h"

namespace tavro {

int RunChordScan(TAudioDecoder& decoder, std::vector<TChordTemplate> chords, const std::string& audioName,
                 TReportWriter& report) {
  const std::int64_t length = decoder.Frames();
  // When Frames() is 0 or unknown, -1 is passed instead of a duration.
  TScanProgress progress(length > 0 ? static_cast<double>(length) / decoder.Rate() : -1.0);
  TPitchInput input(decoder);
  TChordRecogniser recogniser(std::move(chords), input.Rate());
  TChordLines lines;
  std::vector<TChordEvent> events;
  std::int64_t fed = 0;
  // Feeding stops once writing the report has failed.
  while (!report.Failed()) {
    const std::span<const float> block = input.Next();
    if (block.empty()) break;
    fed += static_cast<std::int64_t>(block.size());
    events.clear();
    recogniser.Feed(block, events);
    for (const TChordEvent& event : events)
      if (const std::optional<std::string> line = lines.Add(event)) report.Add(*line);
    progress.Update(static_cast<double>(fed) / input.Rate());
  }
  // This runs after the loop, so the last change still gets its line, even after an early stop.
  if (const std::optional<std::string> line = lines.Finish()) report.Add(*line);
  progress.Finish();
  if (const int status = EndOfScan(input.Decoded(), input.Error(), audioName, report); status != 0) return status;
  const double seconds = static_cast<double>(fed) / input.Rate();
  // fed counts samples at input.Rate(), so 100 samples at 8000 Hz are 0.0125 s. A scan this short
  // still returns 0.
  if (seconds < TChordRecogniser::kFrameSeconds) {
    std::fprintf(stderr, "tavro-scan: %s holds %.3f s of audio, less than one frame of %.0f ms: nothing to analyse\n",
                 audioName.c_str(), seconds, 1000.0 * TChordRecogniser::kFrameSeconds);
  }
  return 0;
}

}  // namespace tavro
