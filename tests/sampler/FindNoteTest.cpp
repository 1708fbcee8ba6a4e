// FindNote on the control form: Notes.dat from the current directory, the
// warnings, Current and the sampled-notes list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>

#include "app/MainUnit.h"
#include "sampler/NoteTable.h"
#include "tests/support/Recorders.h"

namespace {

const char kTable[] =
    "40 E  2 0 99 99 99 99 99\r\n"
    "35 A# 2 99 99 99 99 0 99\r\n"
    "30 F  3 1 99 99 99 99 99\r\n";

class FindNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("tavro_find_note_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    services_.Dialogs = &dialogs_;
    form_ = std::make_unique<TMain>(services_);
    Main = form_.get();
    dialogs_.shown.clear();  // FormCreate's message about the missing device
    ASSERT_NE(Main->Memo1, nullptr);
    Main->Memo1->clear();
  }
  void TearDown() override {
    form_.reset();
    Main = nullptr;
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  void WriteTable(const std::string& text) { std::ofstream("Notes.dat", std::ios::binary) << text; }
  QStringList MemoLines() const {
    const QString text = Main->Memo1->toPlainText();
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
  }

  std::filesystem::path previous_, dir_;
  RecordingDialogs dialogs_;
  TServices services_;
  std::unique_ptr<TMain> form_;
};

TEST_F(FindNoteTest, FindNote_replacesCurrentAndLogs_whenWriting) {
  WriteTable(kTable);
  Main->Writing = true;
  Main->PeakBin = 33;
  FindNote();
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(tavro::NoteRowText(Main->Current), "35 A# 2 99 99 99 99 0 99");
  EXPECT_EQ(MemoLines(), QStringList{QStringLiteral("A# 2 99 99 99 99 0 99")});
  // A held note: one identical line per identified buffer.
  FindNote();
  FindNote();
  EXPECT_EQ(MemoLines().size(), 3);
}

TEST_F(FindNoteTest, FindNote_logsNothing_whenNotWriting) {
  WriteTable(kTable);
  Main->PeakBin = 20;
  FindNote();
  EXPECT_EQ(Main->Current.Key, 30);
  EXPECT_TRUE(MemoLines().isEmpty());
}

TEST_F(FindNoteTest, FindNote_replacesAChordsFretsWhole) {
  WriteTable(kTable);
  Main->Current.Fret1 = 3;
  Main->Current.Fret6 = 3;
  Main->PeakBin = 40;
  FindNote();
  EXPECT_EQ(tavro::NoteRowText(Main->Current), "40 E  2 0 99 99 99 99 99");
}

TEST_F(FindNoteTest, FindNote_startingRow_whenAboveTheFirstKey) {
  WriteTable(kTable);
  Main->Writing = true;
  Main->PeakBin = 41;
  FindNote();
  EXPECT_EQ(Main->Current.Letter, 'C');
  EXPECT_EQ(Main->Current.Accidental, '#');
  EXPECT_EQ(MemoLines(), QStringList{QStringLiteral("C# 0 99 99 99 99 99 99")});
}

TEST_F(FindNoteTest, FindNote_readsLfOnlyTables) {
  WriteTable("40 E  2 0 99 99 99 99 99\n35 A# 2 99 99 99 99 0 99\n\n30 F  3 1 99 99 99 99 99\n");
  Main->PeakBin = 31;
  FindNote();
  EXPECT_EQ(Main->Current.Key, 35);
}

TEST_F(FindNoteTest, FindNote_readsTheFileAfreshEveryCall) {
  WriteTable(kTable);
  Main->PeakBin = 35;
  FindNote();
  EXPECT_EQ(Main->Current.Letter, 'A');
  WriteTable("35 B  2 99 99 99 99 2 99\r\n");
  FindNote();
  EXPECT_EQ(Main->Current.Letter, 'B');
}

TEST_F(FindNoteTest, FindNote_missingFile_warnsAndChangesNothing) {
  WriteTable(kTable);
  Main->Writing = true;
  Main->PeakBin = 35;
  FindNote();
  const TNoteEntry before = Main->Current;
  std::filesystem::remove("Notes.dat");
  Main->PeakBin = 40;
  FindNote();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, QStringLiteral("The file notes.dat not found.  Note sampling not available"));
  EXPECT_EQ(dialogs_.shown[0].type, TMsgDlgType::mtWarning);
  EXPECT_EQ(Main->Current, before);
  EXPECT_EQ(MemoLines().size(), 1);
  FindNote();  // and again at the next identified buffer
  EXPECT_EQ(dialogs_.shown.size(), 2u);
}

TEST_F(FindNoteTest, FindNote_malformedRow_warnsWithItsLine_andChangesNothing) {
  WriteTable(std::string(kTable) + "\r\n25 G  3 x 99 99 99 99 99\r\n");
  Main->Writing = true;
  Main->PeakBin = 35;
  FindNote();
  const TNoteEntry before = Main->Current;
  const QStringList linesBefore = MemoLines();
  Main->PeakBin = 20;  // the search reads down to the faulty row on line 5
  FindNote();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text,
            QStringLiteral("The file notes.dat has a faulty row at line 5.  Note sampling not available"));
  EXPECT_EQ(dialogs_.shown[0].type, TMsgDlgType::mtWarning);
  EXPECT_EQ(Main->Current, before);
  EXPECT_EQ(MemoLines(), linesBefore);
  // The file was closed: it can be replaced and read at once.
  WriteTable(kTable);
  FindNote();
  EXPECT_EQ(Main->Current.Key, 30);
}

TEST_F(FindNoteTest, FindNote_missingField_isMalformed) {
  WriteTable("40 E  2 0 99 99 99 99\r\n35 A# 2 99 99 99 99 0 99\r\n");
  const TNoteEntry before = Main->Current;
  Main->PeakBin = 35;
  FindNote();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text,
            QStringLiteral("The file notes.dat has a faulty row at line 1.  Note sampling not available"));
  EXPECT_EQ(Main->Current, before);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
