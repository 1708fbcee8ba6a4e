/*
 * Tests the note table with GoogleTest. ReadNoteRow is checked on single rows and on faulty rows,
 * and LookupNote's descending-key search on in-memory tables read through TTextReader. Also
 * checked are InspectNoteTable's shape report, the WriteNoteTable round trip, and the shipped
 * Notes.dat against AnalyseSamples of synthetic tones. Each test makes its own reader, so
 * successive ReadNoteRow calls in one test go on from where the last read stopped. The helpers Row
 * and Lookup build expected entries and run the search.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sampler/BufferAnalysis.h"
#include "synth/GuitarNotes.h"
#include "sampler/NoteTable.h"

using tavro::LookupNote;
using tavro::NoteLogLine;
using tavro::ReadNoteRow;
using tavro::TNoteRowStatus;
using tavro::TTextReader;

namespace {

// Builds an entry in file field order, so frets[0] becomes Fret1; Row(35, 'A', '#', 2, {99, 99,
// 99, 99, 0, 99}) equals the line "35 A# 2 99 99 99 99 0 99".
TNoteEntry Row(std::int32_t key, char letter, char accidental, std::int32_t octave,
               std::array<std::int32_t, 6> frets) {
  TNoteEntry e;
  e.Key = key;
  e.Letter = letter;
  e.Accidental = accidental;
  e.Octave = octave;
  e.Fret1 = frets[0];
  e.Fret2 = frets[1];
  e.Fret3 = frets[2];
  e.Fret4 = frets[3];
  e.Fret5 = frets[4];
  e.Fret6 = frets[5];
  return e;
}

// A faulty row records a non-fatal failure naming its line and returns the all-default entry, so
// the caller's comparison fails as well instead of the test stopping.
TNoteEntry Lookup(const std::string& table, std::int32_t peakBin) {
  TTextReader reader(table);
  const tavro::TNoteLookup found = LookupNote(reader, peakBin);
  EXPECT_TRUE(found.Row.has_value()) << "faulty line " << found.FaultyLine;
  return found.Row.value_or(TNoteEntry{});
}

// --- one row ---

TEST(NoteRow, ReadsEveryFieldInFileOrder) {
  TTextReader reader(std::string("35 A# 2 99 99 99 99 0 99\r\n"));
  const tavro::TNoteRowRead r = ReadNoteRow(reader);
  ASSERT_EQ(r.Status, TNoteRowStatus::Row);
  EXPECT_EQ(r.Row, Row(35, 'A', '#', 2, {99, 99, 99, 99, 0, 99}));
  EXPECT_EQ(r.Line, 1);
  EXPECT_EQ(NoteLogLine(r.Row), "A# 2 99 99 99 99 0 99");
  EXPECT_EQ(tavro::NoteRowText(r.Row), "35 A# 2 99 99 99 99 0 99");
  // Only the line break is left after the row, so the next read reports End rather than a row.
  EXPECT_EQ(ReadNoteRow(reader).Status, TNoteRowStatus::End);
}

TEST(NoteRow, Fret1IsTheFirstFretWritten) {
  // No line end at all: a last row without a line break still reads as a row.
  TTextReader reader(std::string("60 E  4 3 99 99 99 99 99"));
  const tavro::TNoteRowRead r = ReadNoteRow(reader);
  ASSERT_EQ(r.Status, TNoteRowStatus::Row);
  EXPECT_EQ(r.Row.Fret1, 3);
  EXPECT_EQ(r.Row.Fret6, 99);
  EXPECT_EQ(NoteLogLine(r.Row), "E  4 3 99 99 99 99 99") << "natural note: letter and two blanks";
}

// The letter and accidental are taken as the characters after the key's single separating blank,
// so a second blank becomes the letter and 'A' the accidental, while the octave and frets still
// read normally.
TEST(NoteRow, TwoBlanksAfterTheKey_makeTheBlankTheLetter) {
  TTextReader reader(std::string("35  A# 2 99 99 99 99 0 99\r\n"));
  const tavro::TNoteRowRead r = ReadNoteRow(reader);
  ASSERT_EQ(r.Status, TNoteRowStatus::Row);
  EXPECT_EQ(r.Row.Letter, ' ');
  EXPECT_EQ(r.Row.Accidental, 'A');
  EXPECT_EQ(r.Row.Octave, 2);
  EXPECT_EQ(r.Row.Fret5, 0);
  EXPECT_EQ(NoteLogLine(r.Row), " A 2 99 99 99 99 0 99");
}

TEST(NoteRow, RestOfTheLineIsIgnored_andNumbersMayBeHexOrSigned) {
  TTextReader reader(std::string("$23 G\t\t-1 $0 +2 -3 99 99 99 a comment\r\n40 E  2 0 99 99 99 99 99"));
  tavro::TNoteRowRead r = ReadNoteRow(reader);
  ASSERT_EQ(r.Status, TNoteRowStatus::Row);
  EXPECT_EQ(r.Row, Row(35, 'G', '\t', -1, {0, 2, -3, 99, 99, 99}));
  r = ReadNoteRow(reader);
  ASSERT_EQ(r.Status, TNoteRowStatus::Row);
  EXPECT_EQ(r.Row.Key, 40);
  EXPECT_EQ(r.Line, 2);
}

// Line ends before the Octave and each fret are skipped like blanks: a row
// may go on over lines, in any of the three line-end forms.
TEST(NoteRow, ARowBrokenOverLines_isOneRow) {
  // CRLF, LF and CR endings, blank lines and tabs between numbers, and a break right after the
  // accidental all give the same first row, which reports the line it started on, then the key-30
  // row, then End.
  for (const char* text : {"35 A# 2 99 99\r\n99 99 0 99\r\n30 F  3 1 99 99 99 99 99\r\n",
                           "35 A# 2 99 99\n99 99 0 99\n30 F  3 1 99 99 99 99 99\n",
                           "35 A# 2 99 99\r99 99 0 99\r30 F  3 1 99 99 99 99 99\r",
                           "35 A# 2\r\n\r\n 99\t99\r\n99\r\n99\r\n0\r\n99 \r\n30 F  3 1 99 99 99 99 99\r\n",
                           "35 A#\t\r\n2 99 99 99 99 0 99\r\n30 F  3 1 99 99 99 99 99\r\n"}) {
    TTextReader reader{std::string(text)};
    tavro::TNoteRowRead r = ReadNoteRow(reader);
    ASSERT_EQ(r.Status, TNoteRowStatus::Row) << text;
    EXPECT_EQ(r.Row, Row(35, 'A', '#', 2, {99, 99, 99, 99, 0, 99})) << text;
    EXPECT_EQ(r.Line, 1);
    r = ReadNoteRow(reader);
    ASSERT_EQ(r.Status, TNoteRowStatus::Row) << text;
    EXPECT_EQ(r.Row.Key, 30) << text;
    EXPECT_EQ(ReadNoteRow(reader).Status, TNoteRowStatus::End) << text;
  }
  // The split row works inside the search too: PeakBin 33 passes 40, keeps the 35 row spanning two
  // lines, and stops at 30.
  EXPECT_EQ(Lookup("40 E  2 0 99 99 99 99 99\r\n35 A# 2 99 99\r\n99 99 0 99\r\n30 F  3 1 99 99 99 99 99\r\n", 33),
            Row(35, 'A', '#', 2, {99, 99, 99, 99, 0, 99}));
}

// line is the line number the Malformed status must report for this text.
struct MalformedCase {
  const char* name;
  const char* text;
  int line;
};

class MalformedRow : public ::testing::TestWithParam<MalformedCase> {};

// A faulty row names its line and hands out nothing of what it read.
TEST_P(MalformedRow, namesTheLineAndFillsNothing) {
  const MalformedCase& c = GetParam();
  TTextReader reader{std::string(c.text)};
  tavro::TNoteRowRead r = ReadNoteRow(reader);
  while (r.Status == TNoteRowStatus::Row) r = ReadNoteRow(reader);
  EXPECT_EQ(r.Status, TNoteRowStatus::Malformed);
  EXPECT_EQ(r.Line, c.line);
  // Nothing read before the fault is handed out: the row stays the default entry.
  EXPECT_EQ(r.Row, TNoteEntry{});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedRow,
    ::testing::Values(MalformedCase{"key_not_a_number", "X5 A# 2 99 99 99 99 0 99\r\n", 1},
                      MalformedCase{"fret_not_a_number", "40 E  2 0 99 99 9x 99 99\r\n", 1},
                      MalformedCase{"commas", "40,E,,2,0,99,99,99,99,99\r\n", 1},
                      MalformedCase{"octave_letter", "40 E  E 0 99 99 99 99 99\r\n", 1},
                      MalformedCase{"missing_fret", "40 E  2 0 99 99 99 99\r\n35 A# 2 99 99 99 99 0 99\r\n", 1},
                      MalformedCase{"missing_fret_at_end", "40 E  2 0 99 99 99 99", 1},
                      MalformedCase{"missing_fret_then_blank_lines", "40 E  2 0 99 99 99 99\r\n\r\n\r\n", 1},
                      MalformedCase{"broken_row_missing_fret", "50 D  3 0 99 99 99 99 99\r\n40 E  2 0 99\r\n99 99 99\r\n35 A# 2 99 99 99 99 0 99\r\n", 2},
                      MalformedCase{"letter_on_next_line", "40\r\nE  2 0 99 99 99 99 99\r\n", 1},
                      MalformedCase{"accidental_on_next_line", "40 E\r\n  2 0 99 99 99 99 99\r\n", 1},
                      MalformedCase{"key_alone", "40\r\n", 1},
                      MalformedCase{"letter_only", "40 E\r\n", 1},
                      MalformedCase{"no_octave", "40 E  \r\n", 1},
                      MalformedCase{"ctrl_z_in_row", "40 E  2 0 99\x1a 99 99 99", 1},
                      MalformedCase{"third_row_lf", "50 D  3 0 99 99 99 99 99\n45 A  2 0 99 99 99 99 99\n\n40 E 2\n", 4},
                      MalformedCase{"overflow", "40 E  2 0 99 99 99 99 99999999999\r\n", 1}),
    [](const auto& row) { return std::string(row.param.name); });

// --- the search ---

const std::string kTable =
    "40 E  2 0 99 99 99 99 99\r\n"
    "35 A# 2 99 99 99 99 0 99\r\n"
    "30 F  3 1 99 99 99 99 99\r\n";

struct SearchCase {
  const char* name;
  std::int32_t peakBin;
  // Key -1 marks cases that expect StartingNoteRow instead of a table row.
  std::int32_t key;  // -1: the starting row
};

class Search : public ::testing::TestWithParam<SearchCase> {};

// The search keeps the last row whose key is not below PeakBin and stops at the first key below
// it. PeakBin 33 keeps 35 and stops at 30; 36 keeps 40 and stops at 35; 20 reaches the end and
// keeps 30; 41 meets 40 first and keeps the starting row.
TEST_P(Search, keepsTheRowOfTheDescendingKeySearch) {
  const SearchCase& c = GetParam();
  const TNoteEntry found = Lookup(kTable, c.peakBin);
  if (c.key < 0) {
    EXPECT_EQ(found, tavro::StartingNoteRow());
    EXPECT_EQ(found.Letter, 'C');
    EXPECT_EQ(found.Accidental, '#');
  } else {
    EXPECT_EQ(found.Key, c.key);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys40_35_30, Search,
                         ::testing::Values(SearchCase{"equal_key", 35, 35}, SearchCase{"smallest_key_above", 33, 35},
                                           SearchCase{"first_row", 40, 40}, SearchCase{"between_first", 36, 40},
                                           SearchCase{"end_of_file", 20, 30}, SearchCase{"last_key", 30, 30},
                                           SearchCase{"above_first_row", 41, -1}),
                         [](const auto& row) { return std::string(row.param.name); });

// The starting row is key 0, C# in octave 0, with 99 in every fret, the value that marks a string
// as unused in these rows.
TEST(Search, StartingRow_isCSharpWithNothingMarked) {
  const TNoteEntry s = tavro::StartingNoteRow();
  EXPECT_EQ(NoteLogLine(s), "C# 0 99 99 99 99 99 99");
  EXPECT_EQ(s.Key, 0);
}

// An empty table, blank lines only, or a leading Ctrl-Z all give the starting row; the row after
// the Ctrl-Z is never reached.
TEST(Search, EmptyTable_givesTheStartingRow) {
  EXPECT_EQ(Lookup("", 30), tavro::StartingNoteRow());
  EXPECT_EQ(Lookup("\r\n\r\n  \n", 30), tavro::StartingNoteRow());
  EXPECT_EQ(Lookup("\x1a" "40 E  2 0 99 99 99 99 99\r\n", 30), tavro::StartingNoteRow());
}

TEST(Search, EmptyLinesBetweenAndAfterRows_areSkipped) {
  // Blank lines before, between and after rows do not count as rows: PeakBin 20 keeps 35, the last
  // real row.
  const std::string table = "\r\n40 E  2 0 99 99 99 99 99\r\n\r\n\r\n35 A# 2 99 99 99 99 0 99\r\n\r\n\r\n";
  EXPECT_EQ(Lookup(table, 33).Key, 35);
  EXPECT_EQ(Lookup(table, 20).Key, 35);
  EXPECT_EQ(Lookup(table, 38).Key, 40);
}

TEST(Search, LfOnlyAndCrOnlyFiles_readRowByRow) {
  for (const std::string eol : {"\n", "\r"}) {
    std::string table = kTable;
    // Each CRLF is replaced in place, and the search resumes after the inserted ending so it is
    // not scanned again.
    for (std::size_t at = table.find("\r\n"); at != std::string::npos; at = table.find("\r\n", at)) {
      table.replace(at, 2, eol);
      at += eol.size();
    }
    EXPECT_EQ(Lookup(table, 33), Row(35, 'A', '#', 2, {99, 99, 99, 99, 0, 99}));
    EXPECT_EQ(Lookup(table, 20).Key, 30);
  }
}

TEST(Search, StopsAtTheMatch_soAFaultBelowItIsNotRead) {
  const std::string table = kTable + "25 G  3 x 99 99 99 99 99\r\n";
  EXPECT_EQ(Lookup(table, 33).Key, 35);
  TTextReader reader(table);
  const tavro::TNoteLookup found = LookupNote(reader, 20);
  EXPECT_FALSE(found.Row.has_value());
  EXPECT_EQ(found.FaultyLine, 4);
}

// The shape tavro-scan warns about: rows, the first key that is not below
// the one before, the first faulty row.
struct ShapeCase {
  const char* name;
  std::string table;
  // Zero means none. The previous fields give the row just before the first key that is not below
  // it.
  int rows, faultyLine, outOfOrderLine, outOfOrderKey, previousLine, previousKey;
};

class TableShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TableShape, countsRowsAndFindsTheFirstKeyOutOfOrder) {
  const ShapeCase& c = GetParam();
  const tavro::TNoteTableShape s = tavro::InspectNoteTable(c.table);
  EXPECT_EQ(s.Rows, c.rows);
  EXPECT_EQ(s.FaultyLine, c.faultyLine);
  EXPECT_EQ(s.OutOfOrderLine, c.outOfOrderLine);
  // The out-of-order details are compared only when a case expects one.
  if (c.outOfOrderLine != 0) {
    EXPECT_EQ(s.OutOfOrderKey, c.outOfOrderKey);
    EXPECT_EQ(s.PreviousLine, c.previousLine);
    EXPECT_EQ(s.PreviousKey, c.previousKey);
  }
}

INSTANTIATE_TEST_SUITE_P(
    NoteTable, TableShape,
    ::testing::Values(
        ShapeCase{"empty", "", 0, 0, 0, 0, 0, 0},
        ShapeCase{"onlyBlankLines", "\r\n  \r\n", 0, 0, 0, 0, 0, 0},
        ShapeCase{"descending", "40 E  2 0 99 99 99 99 99\r\n35 A# 2 99 99 99 99 0 99\r\n30 B  1 1 1 1 1 1 1\r\n",
                  3, 0, 0, 0, 0, 0},
        ShapeCase{"risingKey", "40 E  2 0 99 99 99 99 99\r\n35 A# 2 99 99 99 99 0 99\r\n\r\n50 B  1 1 1 1 1 1 1\r\n"
                  "10 C  1 1 1 1 1 1 1\r\n60 D  1 1 1 1 1 1 1\r\n",
                  5, 0, 4, 50, 2, 35},
        ShapeCase{"repeatedKey", "40 E  2 0 99 99 99 99 99\r\n40 F  2 1 99 99 99 99 99\r\n", 2, 0, 2, 40, 1, 40},
        ShapeCase{"faultyRowEndsTheCount", "40 E  2 0 99 99 99 99 99\r\n35 A# x 99\r\n50 B  1 1 1 1 1 1 1\r\n", 1, 2,
                  0, 0, 0, 0},
        ShapeCase{"nothingButNul", std::string(64, '\0'), 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ShapeCase>& c) { return std::string(c.param.name); });

// A natural note's blank accidental gives the letter and two blanks; each row ends in CRLF and
// reads back as an equal entry.
TEST(NoteTableWriter, WritesRowsWithCrLf_andReadsThemBack) {
  const std::vector<TNoteEntry> rows = {Row(40, 'E', ' ', 2, {0, 99, 99, 99, 99, 99}),
                                        Row(35, 'A', '#', 2, {99, 99, 99, 99, 0, 99})};
  std::ostringstream out;
  tavro::WriteNoteTable(out, rows);
  EXPECT_EQ(out.str(), "40 E  2 0 99 99 99 99 99\r\n35 A# 2 99 99 99 99 0 99\r\n");
  TTextReader reader(out.str());
  for (const TNoteEntry& row : rows) {
    const tavro::TNoteRowRead r = ReadNoteRow(reader);
    ASSERT_EQ(r.Status, TNoteRowStatus::Row);
    EXPECT_EQ(r.Row, row);
  }
}

// --- the shipped table against our own analysis ---

std::string ShippedTable() {
  // Falls back to the current directory when TAVRO_SOURCE_DIR is unset; binary mode keeps the CR
  // bytes the line-end test checks.
  const char* source = std::getenv("TAVRO_SOURCE_DIR");
  const std::filesystem::path path = std::filesystem::path(source ? source : ".") / "data" / "Notes.dat";
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// For every note in the guitar range, a tone at its equal-tempered frequency, at amplitudes 30 and
// 100, is analysed with a Blackman window. It must count as loud, and its PeakBin must find a row
// with the same log line (letter, octave and frets) as GuitarNote; the key itself is not compared.
TEST(ShippedNoteTable, EveryEqualTemperedToneFromE2ToCSharp6_givesItsNote) {
  const std::string table = ShippedTable();
  TFastFourier fft;
  fft.SetSpectrumSize(tavro::kSamplesPerBuffer);
  fft.SetWeightingWindow(fwBlackman);
  for (int note = tavro::kLowestGuitarNote; note <= tavro::kHighestGuitarNote; ++note) {
    const TNoteEntry expected = tavro::GuitarNote(note);
    for (const double amplitude : {30.0, 100.0}) {
      const auto samples = tavro::ToneBuffer(tavro::EqualTemperedHz(note), amplitude, 0.3);
      const tavro::TAnalysis a = tavro::AnalyseSamples(samples, fft);
      ASSERT_TRUE(a.Loud) << note;
      const TNoteEntry found = Lookup(table, a.PeakBin);
      EXPECT_EQ(NoteLogLine(found), NoteLogLine(expected)) << "note " << note << ", PeakBin " << a.PeakBin;
    }
  }
}

TEST(ShippedNoteTable, RowsStandInDescendingKeyOrderWithCrLf_andLowestFretPositions) {
  const std::string table = ShippedTable();
  // The first LF must directly follow the first CRLF, and the loop below requires a CR before
  // every LF.
  EXPECT_EQ(table.find('\n'), table.find("\r\n") + 1);
  std::size_t lines = 0;
  for (std::size_t at = table.find('\n'); at != std::string::npos; at = table.find('\n', at + 1)) {
    EXPECT_EQ(table[at - 1], '\r') << "at byte " << at;
    ++lines;
  }
  TTextReader reader(table);
  std::vector<TNoteEntry> rows;
  for (tavro::TNoteRowRead r = ReadNoteRow(reader); r.Status != TNoteRowStatus::End; r = ReadNoteRow(reader)) {
    ASSERT_EQ(r.Status, TNoteRowStatus::Row) << "line " << r.Line;
    rows.push_back(r.Row);
  }
  // Exactly one row per note from the lowest to the highest guitar note, and as many line ends as
  // rows.
  ASSERT_EQ(rows.size(), std::size_t{tavro::kHighestGuitarNote - tavro::kLowestGuitarNote + 1});
  EXPECT_EQ(lines, rows.size());
  // Keys fall strictly. The first row is C#6 at fret 21 in the first fret field; the last is E2
  // open in the sixth; A2, five rows above E2, is open in the fifth.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i].Key, rows[i - 1].Key) << "row " << i + 1;
  EXPECT_EQ(NoteLogLine(rows.front()), "C# 6 21 99 99 99 99 99");
  EXPECT_EQ(NoteLogLine(rows.back()), "E  2 99 99 99 99 99 0");
  // A2 is the open A string.
  EXPECT_EQ(NoteLogLine(rows[rows.size() - 6]), "A  2 99 99 99 99 0 99");
}

// Note numbers put A4 at 69, 440 Hz, and E2 at 40, about 82.407 Hz. Each note gets its lowest fret
// position, e.g. 60 is C4 at fret 1 in the second field.
TEST(GuitarNotes, NamesAndLowestFretPositions) {
  EXPECT_EQ(NoteLogLine(tavro::GuitarNote(69)), "A  4 5 99 99 99 99 99");
  EXPECT_EQ(NoteLogLine(tavro::GuitarNote(60)), "C  4 99 1 99 99 99 99");
  EXPECT_EQ(NoteLogLine(tavro::GuitarNote(46)), "A# 2 99 99 99 99 1 99");
  EXPECT_EQ(NoteLogLine(tavro::GuitarNote(44)), "G# 2 99 99 99 99 99 4");
  EXPECT_DOUBLE_EQ(tavro::EqualTemperedHz(69), 440.0);
  EXPECT_NEAR(tavro::EqualTemperedHz(40), 82.40689, 1e-4);
}

}  // namespace
