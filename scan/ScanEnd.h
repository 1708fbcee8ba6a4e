#pragma once
// How every report of tavro-scan (--pitch, --strum, --chords) ends, once its
// input is used up: the exit status and the message for a file that gave no
// audio, a report that could not be written, or a decoding error. Called by
// scan/PitchScan.cpp, scan/StrumScan.cpp and scan/ChordScan.cpp.
#include <cstdint>
#include <string>

#include "scan/ReportWriter.h"

namespace tavro {

// decoded: the samples decoded; error: the decoder's error ("" for a clean
// end). Flushes report. 1, after a message on standard error naming
// audioName, when nothing was decoded, the report could not be written, or
// decoding failed; else 0.
int EndOfScan(std::int64_t decoded, const std::string& error, const std::string& audioName, TReportWriter& report);

}  // namespace tavro
