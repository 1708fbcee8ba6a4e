#pragma once
// The lines of tavro-scan --pitch: one estimator frame as text, in the C
// locale's notation whatever the process's locale. Core: no Qt, no
// GStreamer. Called by scan/PitchScan.cpp and by tests.
#include <string>

#include "tuner/PitchEstimator.h"

namespace tavro {

// The estimator's hop for --pitch, seconds: frames 20 ms apart (at most
// kLongestHopSeconds), at about half the estimator's cost at its default
// 10 ms hop (bench/bench_tavro_scan_pitch measures the whole program).
inline constexpr double kPitchScanHopSeconds = 0.020;

// Appends value (finite) in fixed notation with decimals digits after the
// point, the same in every locale (std::to_chars never looks at it). The
// reports' numbers are all written with it.
void AppendFixed(std::string& out, double value, int decimals);

// cents (finite) with a sign and one decimal: "+3.2", "-0.4"; a value that
// rounds to zero is "+0.0", never "-0.0".
std::string SignedCents(double cents);

// One frame's line, without its line end, tab-separated: the centre in
// seconds with 3 decimals, the frequency in Hz with 2 decimals, the nearest
// equal-tempered note for the reference a4Hz (> 0) as the note box names it
// ("A4", "F#3") and the cents from it (SignedCents):
// "1.035\t441.23\tA4\t+4.7". A frame without a pitch keeps the tabs with
// the last three fields empty: "1.035\t\t\t".
std::string PitchReportLine(const TPitchFrame& frame, double a4Hz);

}  // namespace tavro
