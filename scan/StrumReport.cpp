/*
 * Formats one strum reading as one tab-separated line per string, walking Strings backwards so
 * that the last entry becomes string 1; an unheard string keeps its two tabs with nothing after
 * them.
 */
#include "scan/StrumReport.h"


#include "scan/PitchReport.h"
#include "tuner/NoteNames.h"

namespace tavro {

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
      // Together with the tab after the note, this leaves two trailing tabs.
      line += '\t';
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tavro
