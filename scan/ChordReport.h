#pragma once
// The lines of tavro-scan --chords: one chord change as text, in the C
// locale's notation whatever the process's locale. Core: no Qt, no
// GStreamer. Called by scan/ChordScan.cpp and by tests.
#include <optional>
#include <string>

#include "chords/ChordRecogniser.h"

namespace tavro {

// One change's line, without its line end: the time where the chord starts
// in seconds with 3 decimals, a tab, and the chord list's name (empty when
// no chord sounds from then on): "12.345\tC#/Dbm7", "13.020\t".
std::string ChordReportLine(const TChordEvent& event);

// Turns the recogniser's events into report lines: events that share one
// start time (a strum whose name improved while its strings arrived) give
// one line, the last name; a line that would repeat the previous line's
// name for no chord is dropped. Called with every event in order, then
// Finish for the line held back.
class TChordLines {
 public:
  // The line that event completes, if any.
  std::optional<std::string> Add(const TChordEvent& event);
  // The last line held back, if any.
  std::optional<std::string> Finish();

 private:
  std::optional<TChordEvent> pending_;
  bool printedNone_ = true;  // the last line printed named no chord (or none was printed)
};

}  // namespace tavro
