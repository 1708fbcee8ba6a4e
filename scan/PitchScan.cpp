/*
 * Runs the --pitch report. It tries the two-decoder chunked scan first; when that declines, it
 * streams the file once through TPitchInput into the estimator and writes a line per frame. Both
 * paths yield lines, decoded samples and an error in the same TPassResult, and EndOfScan turns
 * that into the exit status. When nothing failed but no frame came out, a note on standard error
 * says the file is shorter than one frame.
 */
#include "scan/PitchScan.h"

#include <cstdio>
#include <vector>

#include "scan/PitchChunks.h"
#include "scan/PitchInput.h"
#include "scan/PitchReport.h"
#include "scan/ScanEnd.h"
#include "scan/ScanProgress.h"
#include "tuner/PitchEstimator.h"

namespace tavro {

namespace {

// Decoded counts samples at the decoder's own rate, before any resampling.
struct TPassResult {
  std::int64_t Lines = 0;
  std::int64_t Decoded = 0;
  std::string Error;
};

// The whole file in one pass, from its start.
TPassResult RunOnePass(TAudioDecoder& decoder, double a4Hz, TReportWriter& report, TScanProgress& progress) {
  TPitchInput input(decoder);
  TPitchEstimator estimator(input.Rate(), kPitchScanHopSeconds);
  std::vector<TPitchFrame> frames;
  TPassResult result;
  std::int64_t fed = 0;
  // Stops as soon as a write has failed, rather than decoding the rest of the file.
  while (!report.Failed()) {
    const std::span<const float> block = input.Next();
    if (block.empty()) break;
    fed += static_cast<std::int64_t>(block.size());
    estimator.Feed(block, frames);
    for (const TPitchFrame& frame : frames) report.Add(PitchReportLine(frame, a4Hz));
    result.Lines += static_cast<std::int64_t>(frames.size());
    frames.clear();
    // Progress is given in seconds of samples fed at the estimator's rate, which for a resampled
    // file differs from the decoder's rate.
    progress.Update(static_cast<double>(fed) / input.Rate());
  }
  result.Decoded = input.Decoded();
  result.Error = input.Error();
  return result;
}

}  // namespace

int RunPitchScan(TAudioDecoder& decoder, const std::function<std::unique_ptr<TAudioDecoder>()>& reopen,
                 const std::string& audioName, double a4Hz, TReportWriter& report) {
  const std::int64_t length = decoder.Frames();
  // An unknown length (Frames() <= 0) is passed as -1.
  TScanProgress progress(length > 0 ? static_cast<double>(length) / decoder.Rate() : -1.0);
  TPassResult result;
  const TChunkedRun chunked = RunPitchChunks(
      decoder, reopen, a4Hz,
      [&](const std::string& line) {
        report.Add(line);
        return !report.Failed();
      },
      progress);
  // A run that did not happen has read nothing, so the one pass still starts at the beginning of
  // the file.
  if (chunked.Ran) {
    result = TPassResult{chunked.Lines, chunked.Decoded, chunked.Error};
  } else {
    result = RunOnePass(decoder, a4Hz, report, progress);
  }
  progress.Finish();
  if (const int status = EndOfScan(result.Decoded, result.Error, audioName, report); status != 0) return status;
  if (result.Lines == 0) {
    // Built only to learn the frame length for the message, at the same input rate as the scan
    // used.
    const TPitchEstimator estimator(PitchInputRate(decoder.Rate()), kPitchScanHopSeconds);
    std::fprintf(stderr, "tavro-scan: %s holds %.3f s of audio, less than one frame of %.0f ms: nothing to analyse\n",
                 audioName.c_str(), static_cast<double>(result.Decoded) / decoder.Rate(),
                 1000.0 * estimator.FrameSeconds());
  }
  return 0;
}

}  // namespace tavro
