#pragma once
// tavro-scan --strum: a decoded file through the strum analyser
// (TStrumAnalyser) at the file's own rate (resampled into 8 to 96 kHz as
// for --pitch: TPitchInput), the last reading of every strum as report
// lines (StrumReportLines), with the progress line on a terminal. Called by
// scan/ScanMain.cpp.
#include <string>

#include "scan/AudioDecoder.h"
#include "scan/ReportWriter.h"
#include "tuner/Tunings.h"

namespace tavro {

// Runs the scan of decoder's audio into report; audioName names the file
// in messages on standard error. tuning: one with strings; a4Hz: the
// reference, kLowestA4Hz .. kHighestA4Hz. Returns the exit status: 0 done
// (also when no strum was found: no lines), 1 when no audio was decoded,
// decoding failed or the report could not be written (after a message).
int RunStrumScan(TAudioDecoder& decoder, const std::string& audioName, const TTuning& tuning, double a4Hz,
                 TReportWriter& report);

}  // namespace tavro
