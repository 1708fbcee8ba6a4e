// The chord file reader: which six numbers the chord choice takes from
// "Chord.dat" for a list index, and what it does with bad lines.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "chords/ChordFile.h"

namespace {

using tavro::TChordLineStatus;
using Frets = std::array<std::int32_t, 6>;

// Each call builds a fresh TTextReader over the bytes, so every read starts at the top of the file
// and no test shares a read position with another.
tavro::TChordLine Read(const std::string& bytes, int index) {
  tavro::TTextReader reader(bytes);
  return tavro::ReadChordLine(reader, index);
}

const std::string kThreeChords =
    "0 1 0 2 3 99 C\r\n"
    "3 0 0 0 2 3 G\r\n"
    "0 1 2 2 0 99 Am\r\n";

TEST(ReadChordLine, FirstItem_FirstLine) {
  const auto line = Read(kThreeChords, 0);
  EXPECT_EQ(line.Status, TChordLineStatus::Ok);
  EXPECT_EQ(line.Frets, (Frets{0, 1, 0, 2, 3, 99}));
}

TEST(ReadChordLine, ItemN_LineNPlusOne) {
  EXPECT_EQ(Read(kThreeChords, 1).Frets, (Frets{3, 0, 0, 0, 2, 3}));
  EXPECT_EQ(Read(kThreeChords, 2).Frets, (Frets{0, 1, 2, 2, 0, 99}));
}

// When the box has nothing selected, its index is -1. The reader pairs -1 with the first line,
// just as it pairs 0.
TEST(ReadChordLine, NoItemSelected_MinusOneReadsTheFirstLine) {
  const auto line = Read(kThreeChords, -1);
  EXPECT_EQ(line.Status, TChordLineStatus::Ok);
  EXPECT_EQ(line.Frets, (Frets{0, 1, 0, 2, 3, 99}));
}

TEST(ReadChordLine, LfLineEnds_ReadLikeCrLf) {
  EXPECT_EQ(Read("0 1 0 2 3 99 C\n3 0 0 0 2 3 G\n0 1 2 2 0 99 Am\n", 2).Frets, (Frets{0, 1, 2, 2, 0, 99}));
  EXPECT_EQ(Read("0 1 0 2 3 99 C\r3 0 0 0 2 3 G\r", 1).Frets, (Frets{3, 0, 0, 0, 2, 3}));
}

TEST(ReadChordLine, LineWithoutName_NextLineStillPairs) {
  // The sixth number's separator is the line end itself.
  EXPECT_EQ(Read("0 1 0 2 3 99\r\n3 0 0 0 2 3\r\n", 1).Frets, (Frets{3, 0, 0, 0, 2, 3}));
  EXPECT_EQ(Read("0 1 0 2 3 99\r3 0 0 0 2 3\r", 1).Frets, (Frets{3, 0, 0, 0, 2, 3}));
}

// Frets come from a stream of numbers, not from one line at a time. "1 2 3" gives three frets, and
// the next line supplies 4, 5 and 6.
TEST(ReadChordLine, FewerThanSixNumbers_RestTakenFromTheNextLine) {
  const auto line = Read("1 2 3\r\n4 5 6 7 8 9\r\n", 0);
  EXPECT_EQ(line.Status, TChordLineStatus::Ok);
  EXPECT_EQ(line.Frets, (Frets{1, 2, 3, 4, 5, 6}));
}

TEST(ReadChordLine, EmptyLine_NumbersOfTheNextLine) {
  EXPECT_EQ(Read("0 1 0 2 3 99 C\r\n\r\n3 0 0 0 2 3 G\r\n", 1).Frets, (Frets{3, 0, 0, 0, 2, 3}));
}

TEST(ReadChordLine, TabsAndSignsAndHex_Taken) {
  EXPECT_EQ(Read("+1\t-2\t$A\t$ff 0 99 x\r\n", 0).Frets, (Frets{1, -2, 10, 255, 0, 99}));
}

// On NoLine the Frets stay all zero, which looks the same as an open-string chord. Only Status
// tells the two apart.
TEST(ReadChordLine, IndexPastTheEnd_NoLine) {
  const auto line = Read(kThreeChords, 3);
  EXPECT_EQ(line.Status, TChordLineStatus::NoLine);
  EXPECT_EQ(line.Frets, (Frets{}));
  EXPECT_EQ(Read(kThreeChords, 1000000).Status, TChordLineStatus::NoLine);
}

TEST(ReadChordLine, EmptyFile_NoLine) { EXPECT_EQ(Read("", 0).Status, TChordLineStatus::NoLine); }

// If the file ends before the sixth number, the result is NoLine, never a partly filled chord.
TEST(ReadChordLine, LastLineCutShort_NoLine) {
  EXPECT_EQ(Read("0 1 0 2 3 99 C\r\n3 0 0", 1).Status, TChordLineStatus::NoLine);
  EXPECT_EQ(Read("0 1 0 2 3", 0).Status, TChordLineStatus::NoLine);
}

TEST(ReadChordLine, SixNumbersThenEndOfFile_Ok) {
  EXPECT_EQ(Read("0 1 0 2 3 99", 0).Frets, (Frets{0, 1, 0, 2, 3, 99}));
}

// Ctrl-Z ends the file even in the middle of a line. In the second case only three numbers come
// before it, so the result is NoLine.
TEST(ReadChordLine, CtrlZ_EndsTheFile) {
  EXPECT_EQ(Read("0 1 0 2 3 99 C\r\n\x1A" "3 0 0 0 2 3 G\r\n", 1).Status, TChordLineStatus::NoLine);
  EXPECT_EQ(Read("0 1 0\x1A 2 3 99 C\r\n", 0).Status, TChordLineStatus::NoLine);
}

TEST(ReadChordLine, Commas_InvalidNumberWithItsLine) {
  const auto line = Read("0 1 0 2 3 99 C\r\n3,0,0,0,2,3 G\r\n", 1);
  EXPECT_EQ(line.Status, TChordLineStatus::InvalidNumber);
  EXPECT_EQ(line.ErrorLine, 2);
  EXPECT_EQ(line.PartialValue, 3);
  EXPECT_EQ(line.Frets, (Frets{}));  // nothing half-read is handed out
}

TEST(ReadChordLine, BadNumberLaterInTheLine_InvalidNumber) {
  const auto line = Read("0 1 0 2 x 99 C\r\n", 0);
  EXPECT_EQ(line.Status, TChordLineStatus::InvalidNumber);
  EXPECT_EQ(line.ErrorLine, 1);
  EXPECT_EQ(line.Frets, (Frets{}));
}

// Once six numbers are read, the rest of the line is skipped without being parsed, so a name with
// commas does no harm.
TEST(ReadChordLine, BadTextAfterTheSixthNumber_Ignored) {
  EXPECT_EQ(Read("0 1 0 2 3 99 not,a number\r\n", 0).Status, TChordLineStatus::Ok);
}

TEST(ReadChordLine, NumberLongerThan32Chars_RestIsTheSeparatorAndTheNextNumber) {
  // 33 digits: the first 32 are too large (invalid) -- the reader never
  // hands out a number it could not hold.
  EXPECT_EQ(Read(std::string(33, '1') + " 0 0 0 0 0\r\n", 0).Status, TChordLineStatus::InvalidNumber);
  // 32 zeros then "17": the number is 0, the separator is '1', the next number 7.
  const auto line = Read(std::string(32, '0') + "17 2 3 4 5 x\r\n", 0);
  // Trace: the 32 '0' characters read as 0, the '1' is used up as the separator, then 7, 2, 3, 4
  // and 5 fill the six frets, and "x" is never reached.
  EXPECT_EQ(line.Status, TChordLineStatus::Ok);
  EXPECT_EQ(line.Frets, (Frets{0, 7, 2, 3, 4, 5}));
}

// Only Fret1 to Fret6 are written. Key, Letter, Accidental and Octave keep their values.
TEST(ApplyChordFrets, OkLine_SetsTheSixFretsOnly) {
  TNoteEntry e;
  e.Key = 81;
  e.Letter = 'A';
  e.Accidental = ' ';
  e.Octave = 4;
  tavro::ApplyChordFrets(Read("0 1 0 2 3 99 C\r\n", 0), e);
  EXPECT_EQ(e.Key, 81);
  EXPECT_EQ(e.Letter, 'A');
  EXPECT_EQ(e.Accidental, ' ');
  EXPECT_EQ(e.Octave, 4);
  EXPECT_EQ((Frets{e.Fret1, e.Fret2, e.Fret3, e.Fret4, e.Fret5, e.Fret6}), (Frets{0, 1, 0, 2, 3, 99}));
}

// A NoLine result from the empty file and an InvalidNumber result from the comma both leave the
// entry equal to its earlier copy.
TEST(ApplyChordFrets, NoLineOrInvalid_ChangesNothing) {
  TNoteEntry e;
  e.Fret1 = 5;
  e.Fret6 = 7;
  const TNoteEntry before = e;
  tavro::ApplyChordFrets(Read("", 0), e);
  tavro::ApplyChordFrets(Read("1,2 3 4 5 6\r\n", 0), e);
  EXPECT_EQ(e, before);
}

}  // namespace
