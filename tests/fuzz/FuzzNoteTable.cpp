// Fuzz target: the note table's row reader and search on any bytes. The
// first four bytes give the bin to look up; the rest is the table.
//
// Checked: no crash, hang or sanitizer finding; a faulty row is reported
// with its line and hands out an all-zero row, never a half-filled one; a
// whole row reads back unchanged from the text the row writer makes of it;
// the search either reports the first faulty row it met (the same one a
// plain scan meets) or keeps the row the descending-key rule gives; the
// table's shape (rows, first fault, first key out of order) agrees with the
// plain scan; a reader in place gives the same lookup as a copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sampler/NoteTable.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t peakBin = 0;
  if (size >= 4) {
    std::memcpy(&peakBin, data, 4);
    data += 4;
    size -= 4;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);

  // A plain scan: every row, up to the first fault or the end.
  std::vector<TNoteEntry> rows;
  int faultyLine = 0;
  {
    tavro::TTextReader reader(text);
    int lastLine = 0;
    for (;;) {
      const tavro::TNoteRowRead r = tavro::ReadNoteRow(reader);
      Check(r.Line >= 1 && r.Line >= lastLine);
      lastLine = r.Line;
      if (r.Status == tavro::TNoteRowStatus::End) {
        Check(r.Row == TNoteEntry{});
        break;
      }
      if (r.Status == tavro::TNoteRowStatus::Malformed) {
        Check(r.Row == TNoteEntry{});  // never half filled
        faultyLine = r.Line;
        break;
      }
      // The writer's text of the row reads back as the same row.
      tavro::TTextReader again(tavro::NoteRowText(r.Row) + "\r\n");
      const tavro::TNoteRowRead back = tavro::ReadNoteRow(again);
      Check(back.Status == tavro::TNoteRowStatus::Row && back.Row == r.Row);
      rows.push_back(r.Row);
    }
  }

  const tavro::TNoteTableShape shape = tavro::InspectNoteTable(text);
  Check(shape.Rows == static_cast<int>(rows.size()) && shape.FaultyLine == faultyLine);
  std::size_t firstOutOfOrder = 0;
  for (std::size_t i = 1; i < rows.size() && firstOutOfOrder == 0; ++i)
    if (rows[i].Key >= rows[i - 1].Key) firstOutOfOrder = i;
  Check((shape.OutOfOrderLine != 0) == (firstOutOfOrder != 0));
  if (firstOutOfOrder != 0)
    Check(shape.OutOfOrderKey == rows[firstOutOfOrder].Key && shape.PreviousKey == rows[firstOutOfOrder - 1].Key &&
          shape.PreviousLine < shape.OutOfOrderLine);

  tavro::TTextReader reader(text);
  const tavro::TNoteLookup found = tavro::LookupNote(reader, peakBin);
  tavro::TTextReader inPlace = tavro::TTextReader::InPlace(text);
  const tavro::TNoteLookup foundInPlace = tavro::LookupNote(inPlace, peakBin);
  Check(found.Row == foundInPlace.Row && found.FaultyLine == foundInPlace.FaultyLine);
  if (!found.Row) {
    // Only a fault on the way can stop the search; it is the scan's first.
    Check(faultyLine != 0 && found.FaultyLine == faultyLine);
    return 0;
  }
  Check(found.FaultyLine == 0);
  // The rows before any fault are the table as far as the search can have
  // read it: equal key, else the smallest key above, else the starting row.
  TNoteEntry expected = tavro::StartingNoteRow();
  for (const TNoteEntry& row : rows) {
    if (row.Key < peakBin) break;
    expected = row;
    if (row.Key == peakBin) break;
  }
  Check(*found.Row == expected);
  return 0;
}
