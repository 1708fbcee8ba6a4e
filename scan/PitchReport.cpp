/*
 * Formats one pitch-estimator frame as a tab-separated report line, writing every number with
 * std::to_chars so the text never depends on the locale.
 */
#include "scan/PitchReport.h"

#include <charconv>
#include <cmath>

#include "tuner/NoteNames.h"

namespace tavro {

void AppendFixed(std::string& out, double value, int decimals) {
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  out.append(text, r.ptr);
}

std::string SignedCents(double cents) {
  std::string magnitude;
  AppendFixed(magnitude, std::abs(cents), 1);
  // The sign is decided after rounding: -0.04 formats as "0.0" and so gets "+", while -0.4 stays
  // "-0.4".
  const bool negative = cents < 0.0 && magnitude != "0.0";
  return (negative ? "-" : "+") + magnitude;
}

std::string PitchReportLine(const TPitchFrame& frame, double a4Hz) {
  std::string line;
  line.reserve(32);
  AppendFixed(line, frame.CentreSeconds, 3);
  line += '\t';
  // Without a pitch, the three trailing tabs keep the line's column count the same as a voiced
  // frame's.
  if (!frame.Hz) {
    line += "\t\t";
    return line;
  }
  const TNoteReading reading = ReadNote(*frame.Hz, a4Hz);
  AppendFixed(line, *frame.Hz, 2);
  line += '\t';
  line += NoteName(reading.Note);
  line += '\t';
  line += SignedCents(reading.Cents);
  return line;
}

}  // namespace tavro
