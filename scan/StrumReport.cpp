#include "scan/StrumReport.h"

#include <charconv>

#include "scan/PitchReport.h"
#include "tuner/NoteNames.h"

namespace tavro {

namespace {

void AppendFixed(std::string& out, double value, int decimals) {
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  out.append(text, r.ptr);
}

}  // namespace

std::vector<std::string> StrumReportLines(const TStrumReading& reading) {
  std::vector<std::string> lines;
  const std::size_t count = reading.Strings.size();
  for (std::size_t number = 1; number <= count; ++number) {
    const TStringReading& string = reading.Strings[count - number];
    std::string line;
    AppendFixed(line, reading.OnsetSeconds, 3);
    line += '\t';
    line += std::to_string(number);
    line += '\t';
    line += NoteName(string.Note);
    line += '\t';
    if (string.Heard) {
      AppendFixed(line, string.Hz, 2);
      line += '\t';
      line += SignedCents(string.Cents);
    } else {
      line += '\t';
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tavro
