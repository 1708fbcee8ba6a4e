#pragma once
// tavro-scan --pitch: a decoded file through the tuner's pitch estimator
// (TPitchEstimator, frames kPitchScanHopSeconds apart) at the file's own
// rate, one report line per frame (PitchReportLine), with the progress line
// on a terminal. A file whose decoder seeks exactly is analysed on two
// cores (PitchChunks), anything else in one pass. Called by
// scan/ScanMain.cpp.
#include <functional>
#include <memory>
#include <string>

#include "scan/AudioDecoder.h"
#include "scan/ReportWriter.h"

namespace tavro {

// Runs the scan of decoder's audio into report; audioName names the file
// in messages on standard error. a4Hz: the reference, kLowestA4Hz ..
// kHighestA4Hz. reopen: a second decoder of the same file for the
// two-core scan, or empty when there is none. Returns the exit status: 0
// done (also when the file is shorter than one frame: no lines, and
// standard error says so), 1 when no audio was decoded, decoding failed or
// the report could not be written (after a message).
int RunPitchScan(TAudioDecoder& decoder, const std::function<std::unique_ptr<TAudioDecoder>()>& reopen,
                 const std::string& audioName, double a4Hz, TReportWriter& report);

}  // namespace tavro
