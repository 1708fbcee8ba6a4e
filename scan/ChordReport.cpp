/*
 * Formats chord events as report lines. TChordLines holds the latest event back until an event
 * with another start time, or Finish, releases it.
 */
#include "scan/ChordReport.h"

#include "scan/PitchReport.h"

namespace tavro {

std::string ChordReportLine(const TChordEvent& event) {
  std::string line;
  AppendFixed(line, event.Seconds, 3);
  line += '\t';
  line += event.Name;
  return line;
}

std::optional<std::string> TChordLines::Add(const TChordEvent& event) {
  std::optional<std::string> done;
  if (pending_ && pending_->Seconds != event.Seconds) done = Finish();
  pending_ = event;
  return done;
}

std::optional<std::string> TChordLines::Finish() {
  if (!pending_) return std::nullopt;
  const TChordEvent event = *pending_;
  pending_.reset();
  const bool none = event.Chord < 0;
  // printedNone_ starts true, so a no-chord event before any chord prints nothing.
  if (none && printedNone_) return std::nullopt;
  printedNone_ = none;
  return ChordReportLine(event);
}

}  // namespace tavro
