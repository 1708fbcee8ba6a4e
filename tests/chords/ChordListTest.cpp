// The chord list reader: how "Chordlst.dat" splits into the combo box's items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chords/ChordList.h"

namespace {

using Items = std::vector<std::string>;
using tavro::SplitChordList;

// Lone CR, lone LF and CR LF each end one line, and a last line with no line end is still an item.
TEST(SplitChordList, LineEnds_CrLfLoneCrAndLoneLfAllEndALine) {
  EXPECT_EQ(SplitChordList("C\r\nDm\rE7\nF"), (Items{"C", "Dm", "E7", "F"}));
}

// A line end just before the end of the input closes the last item and does not start an empty
// one.
TEST(SplitChordList, FinalLineEnd_AddsNoItem) {
  EXPECT_EQ(SplitChordList("C\r\nG\r\n"), (Items{"C", "G"}));
  EXPECT_EQ(SplitChordList("C\nG\n"), (Items{"C", "G"}));
  EXPECT_EQ(SplitChordList("C\rG\r"), (Items{"C", "G"}));
}

// An empty line is an item of its own: "\n\n" is two empty items, not one.
TEST(SplitChordList, EmptyLines_AreItems) {
  EXPECT_EQ(SplitChordList("C\r\n\r\nG\r\n"), (Items{"C", "", "G"}));
  EXPECT_EQ(SplitChordList("\r\n"), (Items{""}));
  EXPECT_EQ(SplitChordList("\n\n"), (Items{"", ""}));
  // LF CR is two line ends, CR LF one.
  EXPECT_EQ(SplitChordList("C\n\rG"), (Items{"C", "", "G"}));
}

// Empty input yields no items at all, not a single empty item.
TEST(SplitChordList, EmptyFile_NoItems) { EXPECT_TRUE(SplitChordList("").empty()); }

TEST(SplitChordList, Nul_EndsTheList) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NUL, which a plain literal would cut the string at; everything
  // from the first NUL on is dropped, even mid-line ("G\0Am" gives "G").
  EXPECT_EQ(SplitChordList("C\r\nG\0Am\r\nD\r\n"s), (Items{"C", "G"}));
  EXPECT_EQ(SplitChordList("C\r\n\0G"s), (Items{"C"}));
  EXPECT_TRUE(SplitChordList("\0C"s).empty());
}

TEST(SplitChordList, Text_KeptWholeInFileOrder) {
  // Spaces, tabs and 8-bit bytes stay; nothing is sorted or trimmed; Ctrl-Z is text.
  EXPECT_EQ(SplitChordList(" G  maj\t\r\nC\xE9\x1A\r\nA\r\n"), (Items{" G  maj\t", "C\xE9\x1A", "A"}));
}

// Gives each test its own temporary directory named from the run's random seed and the test's
// name.
class ChordListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("tavro-chordlist-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears anything left by an earlier run with the same seed and test name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(ChordListFile, Present_ItemsInFileOrder) {
  // Binary mode writes CR LF exactly as given, with no newline translation.
  std::ofstream(dir / "Chordlst.dat", std::ios::binary) << "G\r\nC\r\n\r\nAm\r\n";
  const auto list = tavro::ReadChordListFile(dir / "Chordlst.dat");
  EXPECT_EQ(list.Status, tavro::TChordListStatus::Ok);
  EXPECT_EQ(list.Items, (Items{"G", "C", "", "Am"}));
}

TEST_F(ChordListFile, EmptyFile_OkAndNoItems) {
  // The temporary stream creates the file and writes nothing, leaving it zero bytes long.
  std::ofstream(dir / "Chordlst.dat", std::ios::binary).flush();
  const auto list = tavro::ReadChordListFile(dir / "Chordlst.dat");
  EXPECT_EQ(list.Status, tavro::TChordListStatus::Ok);
  EXPECT_TRUE(list.Items.empty());
}

TEST_F(ChordListFile, Missing_Missing) {
  const auto list = tavro::ReadChordListFile(dir / "Chordlst.dat");
  EXPECT_EQ(list.Status, tavro::TChordListStatus::Missing);
  EXPECT_TRUE(list.Items.empty());
}

// A directory where the file should be is reported as Unreadable, apart from Missing.
TEST_F(ChordListFile, DirectoryOfThatName_Unreadable) {
  std::filesystem::create_directory(dir / "Chordlst.dat");
  const auto list = tavro::ReadChordListFile(dir / "Chordlst.dat");
  EXPECT_EQ(list.Status, tavro::TChordListStatus::Unreadable);
  EXPECT_TRUE(list.Items.empty());
}

// A link whose target does not exist counts as Missing, not Unreadable.
TEST_F(ChordListFile, DanglingLink_Missing) {
  std::filesystem::create_symlink(dir / "nowhere.dat", dir / "Chordlst.dat");
  EXPECT_EQ(tavro::ReadChordListFile(dir / "Chordlst.dat").Status, tavro::TChordListStatus::Missing);
}

}  // namespace
