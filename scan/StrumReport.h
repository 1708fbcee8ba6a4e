#pragma once
// The lines of tavro-scan --strum: one strum's reading as text, one line
// per string, in the C locale's notation whatever the process's locale.
// Core: no Qt, no GStreamer. Called by scan/StrumScan.cpp and by tests.
#include <string>
#include <vector>

#include "tuner/StrumAnalyser.h"

namespace tavro {

// The reading's lines, without line ends, highest string first, each
// tab-separated: the strum's onset in seconds with 3 decimals, the
// string's number (1 for the highest-pitched string of the tuning), its
// target note (NoteName: "E2", "F#3"), the frequency in Hz with 2 decimals
// and the cents from the target (SignedCents): "2.315\t6\tE2\t82.53\t+2.7".
// A string not heard keeps the tabs with the last two fields empty:
// "2.315\t5\tA2\t\t".
std::vector<std::string> StrumReportLines(const TStrumReading& reading);

}  // namespace tavro
