#pragma once
// The note table "Notes.dat": reading its rows, the descending-key search
// for a spectrum bin, the log line of the sampled-notes list, and writing
// rows (for the table generator). Core: no Qt.
//
// A row is normally one line of 8-bit text:
//   Key, one separator, Letter, Accidental, one separator, Octave,
//   Fret1 .. Fret6, rest of line ignored
// e.g. "35 A# 2 99 99 99 99 0 99" or, for a natural note, "40 E  2 0 99 99 99 99 99"
// (the blank after E is the accidental). Numbers follow TTextReader's rules,
// so bytes 0..32 (blanks, tabs, line ends) before the Key, the Octave and
// each fret are skipped: "35 A# 2 99 99" and "99 99 0 99" on the next line
// are one row. Blank and empty lines before a row are skipped. Rows stand
// in descending order of Key.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/TextReader.h"
#include "sampler/NoteEntry.h"

namespace tavro {

// The row the search starts with; it is the result when the first row's Key
// is already below the bin, or when the table holds no row. Letter 'C',
// Accidental '#' (fixed); we chose Key 0, Octave 0 and all six frets 99, so
// that the fretboard marks nothing for it and its log line reads
// "C# 0 99 99 99 99 99 99".
TNoteEntry StartingNoteRow();

enum class TNoteRowStatus {
  Row,        // a whole row was read
  End,        // nothing but blanks and line ends was left: no more rows
  Malformed,  // a number field is not a number, or a field is missing
};

// The outcome of reading one row. Row is the whole row for Status Row and
// all zero otherwise (a faulty row is never handed out half filled). Line:
// the 1-based line on which the row (its Key) stands; for End the line the
// reader stopped on.
struct TNoteRowRead {
  TNoteRowStatus Status = TNoteRowStatus::End;
  TNoteEntry Row;
  int Line = 0;
};

// Reads the next row and moves past the line end of the line it ends on.
// Malformed: a number that is not one; a line end where a separator, the
// Letter or the Accidental should be (they stand on the Key's line); the
// end of the file before Fret6; or, for a row that goes on to a later line,
// more text after Fret6 on that line (a field was missing, so the next
// row's Key was read as a fret). Called by LookupNote; public for the
// generator's self-check, tests and the fuzz target.
TNoteRowRead ReadNoteRow(TTextReader& reader);

// The outcome of the search: the row for the bin, or the line of the first
// faulty row met on the way.
struct TNoteLookup {
  std::optional<TNoteEntry> Row;  // empty when a faulty row was met
  int FaultyLine = 0;             // 1-based line of that row; 0 when Row is set
};

// Scans the table from reader's position for peakBin (a spectrum bin; the
// analysis gives 14..209 for a loud buffer), reading only the rows down to
// the first whose Key is at or below peakBin:
// - the row whose Key equals peakBin;
// - else the row with the smallest Key above peakBin;
// - the last row when every Key is above peakBin;
// - StartingNoteRow() when the first Key is already below peakBin, or when
//   there is no row.
// Called by FindNote for every identified buffer.
TNoteLookup LookupNote(TTextReader& reader, std::int32_t peakBin);

// The line FindNote appends to the sampled-notes list for entry:
// Letter, Accidental (as they stand), then Octave and Fret1..Fret6 in
// decimal, single blanks between, nothing after Fret6.
// "A# 2 99 99 99 99 0 99"; a natural note with a blank accidental: "E  2 ...".
std::string NoteLogLine(const TNoteEntry& entry);

// entry as one table row without its line end: Key, a blank, then the log
// line ("35 A# 2 99 99 99 99 0 99"). ReadNoteRow reads it back unchanged.
std::string NoteRowText(const TNoteEntry& entry);

// The largest note table tavro-scan reads, in bytes: 1 MiB, far above any
// real table (the shipped one is under 2 KiB), so that an endless or huge
// file (/dev/zero) is refused instead of filling memory.
inline constexpr std::size_t kMaxNoteTableBytes = std::size_t{1} << 20;

// What a whole table holds, told once before it is used (tavro-scan's
// warnings). Rows are read from the top up to the end or the first faulty
// row; lines are 1-based.
struct TNoteTableShape {
  int Rows = 0;                    // whole rows read
  int FaultyLine = 0;              // the first faulty row's line; 0 when none was met
  int OutOfOrderLine = 0;          // the first row whose Key is not below the Key of the row before; 0 when none
  std::int32_t OutOfOrderKey = 0;  // that row's Key
  int PreviousLine = 0;            // the line of the row before it
  std::int32_t PreviousKey = 0;    // and its Key
};
// Reads the table whose whole text is bytes. Called by tavro-scan; the
// window's FindNote reads the file for every lookup and checks nothing ahead.
TNoteTableShape InspectNoteTable(std::string_view bytes);

// Writes rows in the given order, each ended by CR LF. Used by the table
// generator (tools/tavro-make-notes-table) and by anything else that writes a table.
void WriteNoteTable(std::ostream& out, std::span<const TNoteEntry> rows);

}  // namespace tavro
