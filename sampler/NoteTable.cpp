#include "sampler/NoteTable.h"

#include <ostream>

namespace tavro {

TNoteEntry StartingNoteRow() {
  TNoteEntry row;
  row.Key = 0;
  row.Letter = 'C';
  row.Accidental = '#';
  row.Octave = 0;
  row.Fret1 = row.Fret2 = row.Fret3 = row.Fret4 = row.Fret5 = row.Fret6 = kNoFret;
  return row;
}

namespace {

// The separators, Letter and Accidental stand on the Key's line: a line end
// where one of them should be means it is missing.
bool ReadRowChar(TTextReader& reader, char& into) {
  if (reader.Eoln()) return false;
  into = reader.ReadChar();
  return true;
}

// The Octave and each fret may stand after line ends (bytes 0..32 before a
// number are skipped); the end of the file before one means it is missing.
bool ReadRowNumber(TTextReader& reader, std::int32_t& into) {
  if (reader.SeekEof()) return false;
  const TNumberRead n = reader.ReadNumber();
  if (!n.Valid) return false;
  into = n.Value;
  return true;
}

}  // namespace

TNoteRowRead ReadNoteRow(TTextReader& reader) {
  TNoteRowRead result;
  const bool atEnd = reader.SeekEof();
  result.Line = reader.Line();
  if (atEnd) return result;  // Status End

  TNoteEntry row;
  char separator = 0;
  const TNumberRead key = reader.ReadNumber();
  row.Key = key.Value;
  const bool whole = key.Valid && ReadRowChar(reader, separator) && ReadRowChar(reader, row.Letter) &&
                     ReadRowChar(reader, row.Accidental) && ReadRowChar(reader, separator) &&
                     ReadRowNumber(reader, row.Octave) && ReadRowNumber(reader, row.Fret1) &&
                     ReadRowNumber(reader, row.Fret2) && ReadRowNumber(reader, row.Fret3) &&
                     ReadRowNumber(reader, row.Fret4) && ReadRowNumber(reader, row.Fret5) &&
                     ReadRowNumber(reader, row.Fret6);
  // A row that goes on to a later line ends with that line: anything after
  // its last fret there means a field was missing and the next row's Key
  // was read as a fret.
  const bool ended = !whole || reader.Line() == result.Line || reader.SeekEoln();
  reader.ReadLn();
  if (!whole || !ended) {
    result.Status = TNoteRowStatus::Malformed;
    return result;
  }
  result.Status = TNoteRowStatus::Row;
  result.Row = row;
  return result;
}

TNoteLookup LookupNote(TTextReader& reader, std::int32_t peakBin) {
  TNoteEntry row = StartingNoteRow();
  for (;;) {
    const TNoteRowRead next = ReadNoteRow(reader);
    // Blank lines after the last row end the table. (Read as a row, they
    // would give Key 0, below every bin a loud buffer has, so the row held so
    // far would be kept all the same.)
    if (next.Status == TNoteRowStatus::End) break;
    if (next.Status == TNoteRowStatus::Malformed) return {std::nullopt, next.Line};
    if (next.Row.Key == peakBin) {
      row = next.Row;
      break;
    }
    if (next.Row.Key < peakBin) break;  // the row held so far is the one
    row = next.Row;
  }
  return {row, 0};
}

TNoteTableShape InspectNoteTable(std::string_view bytes) {
  TNoteTableShape shape;
  TTextReader reader = TTextReader::InPlace(bytes);
  for (;;) {
    const TNoteRowRead next = ReadNoteRow(reader);
    if (next.Status == TNoteRowStatus::End) break;
    if (next.Status == TNoteRowStatus::Malformed) {
      shape.FaultyLine = next.Line;
      break;
    }
    if (shape.Rows > 0 && shape.OutOfOrderLine == 0 && next.Row.Key >= shape.PreviousKey) {
      shape.OutOfOrderLine = next.Line;
      shape.OutOfOrderKey = next.Row.Key;
    }
    if (shape.OutOfOrderLine == 0) {
      shape.PreviousLine = next.Line;
      shape.PreviousKey = next.Row.Key;
    }
    ++shape.Rows;
  }
  return shape;
}

std::string NoteLogLine(const TNoteEntry& e) {
  std::string line;
  line += e.Letter;
  line += e.Accidental;
  for (const std::int32_t n : {e.Octave, e.Fret1, e.Fret2, e.Fret3, e.Fret4, e.Fret5, e.Fret6}) {
    line += ' ';
    line += std::to_string(n);
  }
  return line;
}

std::string NoteRowText(const TNoteEntry& e) { return std::to_string(e.Key) + ' ' + NoteLogLine(e); }

void WriteNoteTable(std::ostream& out, std::span<const TNoteEntry> rows) {
  for (const TNoteEntry& row : rows) out << NoteRowText(row) << "\r\n";
}

}  // namespace tavro
