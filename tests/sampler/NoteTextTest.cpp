// The note display's rules without a widget: the level meter's colour
// bands, the note box text, the Write button's toggle and the bytes of the
// sampled-notes file.
#include <gtest/gtest.h>

#include "sampler/NoteText.h"

using namespace tavro;

namespace {

struct LevelRow {
  std::uint32_t level;
  std::optional<TRgb> colour;
};

class LevelColourTest : public ::testing::TestWithParam<LevelRow> {};

TEST_P(LevelColourTest, bandOfLevel) { EXPECT_EQ(LevelColour(GetParam().level), GetParam().colour); }

INSTANTIATE_TEST_SUITE_P(Bands, LevelColourTest,
                         ::testing::Values(LevelRow{0, kLime}, LevelRow{30, kLime}, LevelRow{31, kYellow},
                                           LevelRow{60, kYellow}, LevelRow{61, kRed}, LevelRow{100, kRed},
                                           LevelRow{128, kRed},
                                           // above the analysis' range: the colour is left as it was
                                           LevelRow{129, std::nullopt}, LevelRow{0xffffffffu, std::nullopt}));

TEST(LevelColourTest, exactColours) {
  EXPECT_EQ(kLime, (TRgb{0, 255, 0}));
  EXPECT_EQ(kYellow, (TRgb{255, 255, 0}));
  EXPECT_EQ(kRed, (TRgb{255, 0, 0}));
}

struct NoteRow {
  char letter;
  char accidental;
  std::int32_t octave;
  const char* text;
};

class NoteTextTest : public ::testing::TestWithParam<NoteRow> {};

TEST_P(NoteTextTest, textOfEntry) {
  TNoteEntry entry;
  entry.Key = 42;
  entry.Letter = GetParam().letter;
  entry.Accidental = GetParam().accidental;
  entry.Octave = GetParam().octave;
  entry.Fret1 = 3;
  EXPECT_EQ(NoteText(entry), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, NoteTextTest,
    ::testing::Values(NoteRow{'F', '#', 3, "F#3"}, NoteRow{'E', ' ', 2, "E2"},
                      // only '#' is shown: any other accidental character is left out
                      NoteRow{'B', 'b', 3, "B3"}, NoteRow{'A', '\0', 4, "A4"}, NoteRow{'C', '#', 10, "C#10"},
                      NoteRow{'D', '#', 0, "D#0"}, NoteRow{'G', ' ', -1, "G-1"},
                      // a letter never set (the all-zero entry) gives an empty box
                      NoteRow{'\0', '\0', 0, ""}, NoteRow{'\0', '#', 5, ""}));

TEST(NoteTextTest, allZeroEntry_isEmpty) { EXPECT_EQ(NoteText(TNoteEntry{}), ""); }

TEST(ToggleWritingTest, onlyTheDesignedCaptionSwitchesWritingOn) {
  const TWriteToggle on = ToggleWriting("&Write to Text");
  EXPECT_EQ(on.Caption, "Stop &Writing");
  EXPECT_TRUE(on.Writing);
  const TWriteToggle off = ToggleWriting(on.Caption);
  EXPECT_EQ(off.Caption, "&Write to Text");
  EXPECT_FALSE(off.Writing);
  for (const char* other : {"Write to Text", "&write to text", "", "&Write to Text "}) {
    const TWriteToggle t = ToggleWriting(other);
    EXPECT_EQ(t.Caption, "&Write to Text") << other;
    EXPECT_FALSE(t.Writing) << other;
  }
}

struct BytesRow {
  std::u16string_view text;
  std::string_view bytes;
};

class NotesFileBytesTest : public ::testing::TestWithParam<BytesRow> {};

TEST_P(NotesFileBytesTest, everyLineEndsInCrLf_andEveryCharacterIsOneLatin1Byte) {
  EXPECT_EQ(NotesFileBytes(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotesFileBytesTest,
    ::testing::Values(BytesRow{u"Sampled Notes", "Sampled Notes\r\n"},
                      BytesRow{u"Sampled Notes\nA  4 5 99 99 99 99 99\nE  2 99 99 99 99 99 0",
                               "Sampled Notes\r\nA  4 5 99 99 99 99 99\r\nE  2 99 99 99 99 99 0\r\n"},
                      // a final line break ends the last line; it adds no empty one
                      BytesRow{u"Sampled Notes\n", "Sampled Notes\r\n"},
                      // empty lines typed by the user are kept
                      BytesRow{u"Sampled Notes\n\nx", "Sampled Notes\r\n\r\nx\r\n"},
                      BytesRow{u"\n", "\r\n"}, BytesRow{u"", ""},
                      // the memo's raw text: paragraph and line separators end lines
                      BytesRow{u"Sampled Notes\u2029A  4\u2028x\u2029", "Sampled Notes\r\nA  4\r\nx\r\n"},
                      // 8-bit characters, a table's letter or typed, are one byte each
                      BytesRow{u"\u00c4  2 0 99 99 99 99 99\u00a0\u00ff\u0001",
                               "\xc4  2 0 99 99 99 99 99\xa0\xff\x01\r\n"}));

TEST(NotesFileBytesTest, afterClear_isFifteenBytes) {
  EXPECT_EQ(NotesFileBytes(u"Sampled Notes").size(), 15u);
  EXPECT_EQ(kNotesHeader, "Sampled Notes");
}

// A character 8-bit text cannot hold is an error naming its line and code,
// never a byte written in its place.
TEST(NotesFileBytesTest, aCharacterBeyond8Bits_raisesWithItsLineAndCode) {
  const struct {
    std::u16string_view text;
    int line;
    char32_t character;
    const char* message;
  } cases[] = {
      {u"Sampled Notes\nA  4\n\u20ac 5", 3, 0x20AC,
       "The sampled notes cannot be saved as 8-bit text: line 3 holds the character U+20AC."},
      {u"\u0100", 1, 0x100, "The sampled notes cannot be saved as 8-bit text: line 1 holds the character U+0100."},
      {u"Sampled Notes\u2029\U0001F3B8", 2, 0x1F3B8,
       "The sampled notes cannot be saved as 8-bit text: line 2 holds the character U+1F3B8."},
  };
  for (const auto& c : cases) {
    try {
      NotesFileBytes(c.text);
      ADD_FAILURE() << c.message;
    } catch (const tavro::EUnsavableCharacter& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_EQ(e.Character(), c.character);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
