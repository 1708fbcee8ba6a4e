/*
 * Tests tavro's text reader through two entry points: ParseNumberToken, which reads one whole
 * token, and TTextReader, which reads numbers, characters and lines from a string, from
 * caller-held bytes or from a file. A number is an optional sign and then decimal digits or $ and
 * hex digits, within 32 bits. A bad token reports Valid false and keeps the value read before the
 * fault. Before a number the reader skips blanks, control characters and line ends, and it counts
 * lines from 1. Ctrl-Z ends the text, and ReadInteger throws EInOutError on a bad number, giving
 * the line and the partial value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/TextReader.h"

using tavro::EInOutError;
using tavro::ParseNumberToken;
using tavro::TNumberRead;
using tavro::TTextReader;

namespace {

// --- number tokens ---

struct TokenCase {
  // Becomes the suffix of the test's name through the lambda at the end of the instantiation.
  const char* name;
  const char* token;
  // What Value holds afterwards, even when the token is invalid, e.g. 12 for "12x" and 0 for "A#".
  std::int32_t value;
  bool valid;
};

class NumberToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(NumberToken, ParsesByTheNumberSyntax) {
  const TokenCase& c = GetParam();
  const TNumberRead n = ParseNumberToken(c.token);
  EXPECT_EQ(n.Valid, c.valid);
  EXPECT_EQ(n.Value, c.value);
}

// For "2147483648" the first nine digits, 214748364, are kept and the tenth would overflow. For
// "$100000000" eight hex digits give 0x10000000 and the ninth is too many. Hex fills all 32 bits,
// so "$FFFFFFFF" is -1. Leading zeros add no length, so "$000000001" is still 1 and valid.
INSTANTIATE_TEST_SUITE_P(
    Tokens, NumberToken,
    ::testing::Values(TokenCase{"zero", "0", 0, true}, TokenCase{"plain", "35", 35, true},
                      TokenCase{"plus", "+7", 7, true}, TokenCase{"minus", "-12", -12, true},
                      TokenCase{"leading_zeros", "0099", 99, true},
                      TokenCase{"max", "2147483647", 2147483647, true},
                      TokenCase{"min", "-2147483648", INT32_MIN, true},
                      TokenCase{"too_big", "2147483648", 214748364, false},
                      TokenCase{"hex", "$1F", 31, true}, TokenCase{"hex_lower", "$ff", 255, true},
                      TokenCase{"hex_negative", "-$10", -16, true},
                      TokenCase{"hex_all_ones", "$FFFFFFFF", -1, true},
                      TokenCase{"hex_leading_zeros", "$000000001", 1, true},
                      TokenCase{"hex_too_long", "$100000000", 0x10000000, false},
                      TokenCase{"empty", "", 0, false}, TokenCase{"lone_sign", "-", 0, false},
                      TokenCase{"lone_dollar", "$", 0, false}, TokenCase{"letter", "A#", 0, false},
                      TokenCase{"partial", "12x", 12, false},
                      TokenCase{"partial_negative", "-3,4", -3, false},
                      TokenCase{"comma_list", "0,1,0", 0, false},
                      TokenCase{"double_sign", "--1", 0, false}, TokenCase{"hex_bad", "$1G", 1, false},
                      TokenCase{"c_hex_not_taken", "0x10", 0, false},
                      TokenCase{"high_byte", "1\xe9", 1, false}),
    [](const auto& row) { return std::string(row.param.name); });

// --- whole numbers in a text ---

TEST(TextReader, ReadNumber_skipsBlanksAndLineEnds) {
  TTextReader r(std::string("  \t\r\n\n 42\x01\x1f-7 \r"));
  EXPECT_EQ(r.ReadInteger(), 42);
  EXPECT_EQ(r.Line(), 3);
  EXPECT_EQ(r.ReadInteger(), -7);
  EXPECT_EQ(r.ReadInteger(), 0) << "end of file gives 0";
  EXPECT_TRUE(r.Eof());
}

TEST(TextReader, ReadNumber_leavesItsTerminatorUnread) {
  TTextReader r(std::string("35 A"));
  EXPECT_EQ(r.ReadInteger(), 35);
  EXPECT_EQ(r.ReadChar(), ' ');
  EXPECT_EQ(r.ReadChar(), 'A');
}

TEST(TextReader, ReadNumber_atEndOfFile_isZeroAndValid) {
  TTextReader empty(std::string{});
  const TNumberRead n = empty.ReadNumber();
  EXPECT_TRUE(n.Valid);
  EXPECT_EQ(n.Value, 0);
  TTextReader blanks(std::string(" \r\n \t"));
  EXPECT_EQ(blanks.ReadInteger(), 0);
}

TEST(TextReader, ReadNumber_runsAtMost32Characters) {
  // 40 digits: the first 32 make one number, the last 8 the next.
  TTextReader r(std::string(32, '0') + "00000012 5");
  EXPECT_EQ(r.ReadInteger(), 0);
  EXPECT_EQ(r.ReadInteger(), 12);
  EXPECT_EQ(r.ReadInteger(), 5);
}

TEST(TextReader, ReadNumber_commaIsPartOfTheNumber) {
  // The commas stop the token at its second character, so the whole run is one invalid number
  // holding the 0 read before the first comma.
  TTextReader r(std::string("0,1,0,2,3,99\r\n"));
  const TNumberRead n = r.ReadNumber();
  EXPECT_FALSE(n.Valid);
  EXPECT_EQ(n.Value, 0);
}

TEST(TextReader, ReadInteger_invalid_throwsWithLineAndPartialValue) {
  TTextReader r(std::string("1\r\n2\r\n\r\n 17x 5"));
  EXPECT_EQ(r.ReadInteger(), 1);
  EXPECT_EQ(r.ReadInteger(), 2);
  try {
    r.ReadInteger();
    FAIL() << "no EInOutError";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Invalid numeric input");
    EXPECT_EQ(e.Line(), 4);
    EXPECT_EQ(e.PartialValue(), 17);
    // ErrorCode is static and is the same for every such error.
    EXPECT_EQ(EInOutError::ErrorCode(), 106);
  }
  // The faulty text has been read; reading goes on after it.
  EXPECT_EQ(r.ReadInteger(), 5);
}

// --- end of file mark ---

TEST(TextReader, CtrlZ_endsTheFile) {
  // The mark ends the text even though "8 9" follows it, and Eof is still false after 7 only
  // because the blank before the mark is unread.
  TTextReader r(std::string("7 \x1a 8 9"));
  EXPECT_EQ(r.ReadInteger(), 7);
  EXPECT_FALSE(r.Eof());
  EXPECT_EQ(r.ReadInteger(), 0);
  EXPECT_TRUE(r.Eof());
  EXPECT_EQ(r.ReadChar(), tavro::kEndOfFileMark);
  EXPECT_TRUE(r.Eof()) << "reading at the end consumes nothing";
  // ReadLn at the mark moves nothing either, so 8 and 9 stay unreachable.
  r.ReadLn();
  EXPECT_EQ(r.ReadInteger(), 0);
}

TEST(TextReader, CtrlZ_endsANumber) {
  TTextReader r(std::string("12\x1a"));
  EXPECT_EQ(r.ReadInteger(), 12);
  EXPECT_TRUE(r.Eof());
}

// --- characters and lines ---

TEST(TextReader, ReadChar_takesEveryCharacterAsItStands) {
  TTextReader r(std::string("A# \t\x01\xff"));
  EXPECT_EQ(r.ReadChar(), 'A');
  EXPECT_EQ(r.ReadChar(), '#');
  EXPECT_EQ(r.ReadChar(), ' ');
  EXPECT_EQ(r.ReadChar(), '\t');
  EXPECT_EQ(r.ReadChar(), '\x01');
  EXPECT_EQ(r.ReadChar(), '\xff');
  EXPECT_EQ(r.ReadChar(), tavro::kEndOfFileMark);
}

class LineEnds : public ::testing::TestWithParam<const char*> {};

// CR LF, CR and LF end a line in the same way: same numbers, same characters,
// same line counts.
TEST_P(LineEnds, allThreeEndALineTheSameWay) {
  // The same line end separates every line, including the empty third one.
  const std::string eol = GetParam();
  TTextReader r("1 a" + eol + "2 b" + eol + eol + "3 c" + eol);
  EXPECT_EQ(r.ReadInteger(), 1);
  EXPECT_EQ(r.ReadChar(), ' ');
  EXPECT_EQ(r.ReadChar(), 'a');
  EXPECT_TRUE(r.Eoln());
  // Whatever its bytes, a line end reads as one kLineEndChar, and reading it advances Line.
  EXPECT_EQ(r.ReadChar(), tavro::kLineEndChar);
  EXPECT_EQ(r.Line(), 2);
  EXPECT_EQ(r.ReadInteger(), 2);
  r.ReadLn();
  EXPECT_EQ(r.Line(), 3);
  // An empty line gives an empty string, and its end is consumed as well.
  EXPECT_EQ(r.ReadLine(), "");
  EXPECT_EQ(r.Line(), 4);
  EXPECT_EQ(r.ReadLine(), "3 c");
  EXPECT_EQ(r.Line(), 5);
  EXPECT_TRUE(r.Eof());
}

INSTANTIATE_TEST_SUITE_P(Eol, LineEnds, ::testing::Values("\r\n", "\r", "\n"),
                         [](const auto& row) {
                           const std::string e = row.param;
                           return e == "\r\n" ? std::string("CRLF") : e == "\r" ? std::string("CR") : std::string("LF");
                         });

TEST(TextReader, LfCr_isTwoLineEnds) {
  TTextReader r(std::string("1\n\r2"));
  EXPECT_EQ(r.ReadInteger(), 1);
  EXPECT_EQ(r.ReadInteger(), 2);
  EXPECT_EQ(r.Line(), 3);
}

TEST(TextReader, ReadLn_skipsToTheNextLine) {
  TTextReader r(std::string("0 1 0 2 3 99 C major\r\n5"));
  EXPECT_EQ(r.ReadInteger(), 0);
  r.ReadLn();
  EXPECT_EQ(r.Line(), 2);
  EXPECT_EQ(r.ReadInteger(), 5);
  r.ReadLn();  // at the end: nothing happens
  EXPECT_TRUE(r.Eof());
}

TEST(TextReader, SeekEoln_skipsBlanksButNotTheLineEnd) {
  TTextReader r(std::string("1 \t \r\n2"));
  EXPECT_EQ(r.ReadInteger(), 1);
  // SeekEoln skips the blanks but stops before the line end, so Line stays 1, while SeekEof goes
  // on across the line end to "2".
  EXPECT_TRUE(r.SeekEoln());
  EXPECT_EQ(r.Line(), 1);
  EXPECT_FALSE(r.SeekEof());
  EXPECT_EQ(r.Line(), 2);
  EXPECT_FALSE(r.SeekEoln());
}

// InPlace reads the caller's bytes where they stand: the same rules as a
// copy, and a change to the bytes before reading is what the reader sees.
TEST(TextReader, InPlace_readsTheBytesWhereTheyStand) {
  std::string bytes = "12 x\r\n-7 $1F\n";
  TTextReader r = TTextReader::InPlace(bytes);
  // The reader works on the caller's string rather than a copy, so the string must outlive it and
  // the change turns "12" into "42".
  bytes[0] = '4';
  EXPECT_EQ(r.ReadInteger(), 42);
  EXPECT_EQ(r.ReadChar(), ' ');
  EXPECT_EQ(r.ReadChar(), 'x');
  r.ReadLn();
  EXPECT_EQ(r.Line(), 2);
  EXPECT_EQ(r.ReadInteger(), -7);
  EXPECT_EQ(r.ReadInteger(), 31);
  EXPECT_TRUE(r.SeekEof());
  EXPECT_EQ(r.ReadChar(), tavro::kEndOfFileMark);
}

// --- files ---

class TextReaderFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test's name keep the folders of different runs and tests apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("tavro_text_reader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(TextReaderFile, Open_readsTheFile) {
  const auto path = dir_ / "numbers.dat";
  std::ofstream(path, std::ios::binary) << "10 20\n30\r\n";
  auto r = TTextReader::Open(path);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->ReadInteger(), 10);
  EXPECT_EQ(r->ReadInteger(), 20);
  EXPECT_EQ(r->ReadInteger(), 30);
  EXPECT_EQ(r->Line(), 2);
  EXPECT_EQ(r->ReadInteger(), 0);
}

TEST_F(TextReaderFile, Open_missingFileOrDirectory_givesNothing) {
  EXPECT_FALSE(TTextReader::Open(dir_ / "absent.dat").has_value());
  // A directory is not a readable file, so it gives nothing as well.
  EXPECT_FALSE(TTextReader::Open(dir_).has_value());
}

}  // namespace
