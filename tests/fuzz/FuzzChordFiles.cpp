// Fuzz target: the chord list and chord file readers on any bytes. The
// first two bytes give the list index to read (signed, little-endian), the
// third the length of the chord list text that follows; the rest is the
// chord file.
//
// Checked: no crash, hang or sanitizer finding; the list splits exactly as a
// plain line split of the text before the first NUL does; the chord line
// agrees with a plain byte-by-byte reading of the file (which line, which
// six tokens, where it ends, which line a faulty number stands on); and the
// frets of the entry the control form keeps change only for a whole, valid
// line, all six at once, while its other fields never change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chords/ChordFile.h"
#include "chords/ChordList.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The list as lines: CR LF, CR and LF each end one; nothing after a NUL.
std::vector<std::string> PlainSplit(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::string normal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the LF ends it
    normal.push_back(text[i] == '\r' ? '\n' : text[i]);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = normal.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(normal.substr(start, end - start));
  if (start < normal.size()) lines.push_back(normal.substr(start));
  return lines;
}

// The chord line read byte by byte: the file ends at its end or at the first
// Ctrl-Z; skip `index` lines; then six times: skip bytes of code 32 or
// below, take up to 32 bytes above 32 as the number, and one byte (a whole
// CR LF) as its separator.
tavro::TChordLine PlainChordLine(std::string_view file, int index) {
  file = file.substr(0, file.find('\x1a'));
  std::size_t pos = 0;
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  const auto passLineEnd = [&] {
    if (file[pos] == '\r' && pos + 1 < file.size() && file[pos + 1] == '\n') ++pos;
    ++pos;
  };
  for (int i = 0; i < index && pos < file.size(); ++i) {
    while (pos < file.size() && file[pos] != '\r' && file[pos] != '\n') ++pos;
    if (pos < file.size()) passLineEnd();
  }
  tavro::TChordLine line;
  for (std::int32_t& fret : line.Frets) {
    while (pos < file.size() && isBlank(file[pos])) ++pos;
    if (pos == file.size()) return {};
    const std::size_t start = pos;
    while (pos < file.size() && !isBlank(file[pos]) && pos - start < 32) ++pos;
    const tavro::TNumberRead n = tavro::ParseNumberToken(file.substr(start, pos - start));
    if (!n.Valid) {
      tavro::TChordLine invalid;
      invalid.Status = tavro::TChordLineStatus::InvalidNumber;
      invalid.ErrorLine = 1;
      for (std::size_t i = 0; i < start; ++i)
        if (file[i] == '\n' || (file[i] == '\r' && file[i + 1] != '\n')) ++invalid.ErrorLine;
      invalid.PartialValue = n.Value;
      return invalid;
    }
    fret = n.Value;
    if (pos < file.size()) passLineEnd();  // any one byte; a CR LF whole
  }
  line.Status = tavro::TChordLineStatus::Ok;
  return line;
}

bool SameLine(const tavro::TChordLine& a, const tavro::TChordLine& b) {
  return a.Status == b.Status && a.Frets == b.Frets && a.ErrorLine == b.ErrorLine &&
         a.PartialValue == b.PartialValue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::int16_t index = 0;
  std::memcpy(&index, data, 2);
  const std::size_t listSize = std::min<std::size_t>(data[2], size - 3);
  const std::string_view list(reinterpret_cast<const char*>(data + 3), listSize);
  const std::string file(reinterpret_cast<const char*>(data + 3 + listSize), size - 3 - listSize);

  // The chord list.
  const std::vector<std::string> items = tavro::SplitChordList(list);
  Check(items == PlainSplit(list));
  for (const std::string& item : items) Check(item.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);

  // The chord file: the reader against the plain reading.
  tavro::TTextReader reader(file);
  const tavro::TChordLine line = tavro::ReadChordLine(reader, index);
  Check(SameLine(line, PlainChordLine(file, index)));
  if (line.Status != tavro::TChordLineStatus::Ok) Check(line.Frets == tavro::TChordLine{}.Frets);
  if (line.Status == tavro::TChordLineStatus::InvalidNumber) Check(line.ErrorLine >= 1);

  // What the control form keeps: the frets change only for an Ok line.
  TNoteEntry entry;
  entry.Key = 83;
  entry.Letter = 'A';
  entry.Accidental = '#';
  entry.Octave = 4;
  entry.Fret1 = entry.Fret2 = entry.Fret3 = entry.Fret4 = entry.Fret5 = entry.Fret6 = -7;
  const TNoteEntry before = entry;
  tavro::ApplyChordFrets(line, entry);
  if (line.Status != tavro::TChordLineStatus::Ok) {
    Check(entry == before);
  } else {
    TNoteEntry expected = before;
    expected.Fret1 = line.Frets[0];
    expected.Fret2 = line.Frets[1];
    expected.Fret3 = line.Frets[2];
    expected.Fret4 = line.Frets[3];
    expected.Fret5 = line.Frets[4];
    expected.Fret6 = line.Frets[5];
    Check(entry == expected);
  }
  return 0;
}
