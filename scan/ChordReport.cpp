#include "scan/ChordReport.h"

#include <charconv>

namespace tavro {

std::string ChordReportLine(const TChordEvent& event) {
  char text[64];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, event.Seconds, std::chars_format::fixed, 3);
  std::string line(text, r.ptr);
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
  if (none && printedNone_) return std::nullopt;
  printedNone_ = none;
  return ChordReportLine(event);
}

}  // namespace tavro
