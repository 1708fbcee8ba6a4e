// FindNote on the control form (the shared form fixture, on the scripted
// wave device): Notes.dat from the current directory, the warnings, Current
// and the sampled-notes list. Each test runs in a folder of its own.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/MainUnit.h"
#include "sampler/NoteTable.h"
#include "tests/support/CaptureFixture.h"

namespace {

const char kTable[] =
    "40 E  2 0 99 99 99 99 99\r\n"
    "35 A# 2 99 99 99 99 0 99\r\n"
    "30 F  3 1 99 99 99 99 99\r\n";

void WriteTable(const QByteArray& text) {
  QFile f(QStringLiteral("Notes.dat"));
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(text), text.size());
}

QStringList MemoLines() {
  const QString text = Main->Memo1->toPlainText();
  return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}

}  // namespace

class FindNoteTest : public QObject {
  Q_OBJECT

 private:
  QString previous_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<tavro_test::CaptureFixture> f_;

 private slots:
  void init() {
    previous_ = QDir::currentPath();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
    f_ = std::make_unique<tavro_test::CaptureFixture>();
    QCOMPARE(Main, f_->form.get());
    f_->dialogs.shown.clear();  // FormCreate's messages about the data files missing here
    QVERIFY(Main->Memo1 != nullptr);
    Main->Memo1->clear();
  }
  void cleanup() {
    f_.reset();
    QDir::setCurrent(previous_);
    dir_.reset();
  }

  void FindNote_replacesCurrentAndLogs_whenWriting() {
    WriteTable(kTable);
    Main->Writing = true;
    Main->PeakBin = 33;
    FindNote();
    QVERIFY(f_->dialogs.shown.empty());
    QCOMPARE(QString::fromStdString(tavro::NoteRowText(Main->Current)), QStringLiteral("35 A# 2 99 99 99 99 0 99"));
    QCOMPARE(MemoLines(), QStringList{QStringLiteral("A# 2 99 99 99 99 0 99")});
    // A held note: one identical line per identified buffer.
    FindNote();
    FindNote();
    QCOMPARE(MemoLines().size(), 3);
  }

  // Each note is exactly one line at the end, also when the user's text
  // ends in a line break; an empty line the user typed before that stays.
  void FindNote_addsOneLineAtTheEnd_whateverTheTextEndsIn_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    const QString note = QStringLiteral("A# 2 99 99 99 99 0 99");
    QTest::newRow("empty") << "" << note;
    QTest::newRow("header") << "Sampled Notes" << "Sampled Notes\n" + note;
    QTest::newRow("header, line break") << "Sampled Notes\n" << "Sampled Notes\n" + note;
    QTest::newRow("header, empty line") << "Sampled Notes\n\n" << "Sampled Notes\n\n" + note;
    QTest::newRow("line break alone") << "\n" << "\n" + note;
  }
  void FindNote_addsOneLineAtTheEnd_whateverTheTextEndsIn() {
    QFETCH(QString, typed);
    QFETCH(QString, after);
    WriteTable(kTable);
    Main->Writing = true;
    Main->PeakBin = 35;
    Main->Memo1->setPlainText(typed);
    FindNote();
    QCOMPARE(Main->Memo1->toPlainText(), after);
    FindNote();
    QCOMPARE(Main->Memo1->toPlainText(), after + "\nA# 2 99 99 99 99 0 99");
  }

  // The table is 8-bit text read as Latin-1: a letter byte above 0x7F is
  // one character in the note box and in the list (a no-break space too).
  void FindNote_aLetterBeyondAscii_isOneLatin1Character_data() {
    QTest::addColumn<int>("bin");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("line");
    QTest::newRow("A umlaut, sharp") << 35 << QString::fromUtf16(u"\u00c4#2")
                                     << QString::fromUtf16(u"\u00c4# 2 99 99 99 99 0 99");
    QTest::newRow("e acute, no-break space") << 30 << QString::fromUtf16(u"\u00e93")
                                             << QString::fromUtf16(u"\u00e9\u00a0 3 1 99 99 99 99 99");
  }
  void FindNote_aLetterBeyondAscii_isOneLatin1Character() {
    QFETCH(int, bin);
    QFETCH(QString, box);
    QFETCH(QString, line);
    WriteTable("35 \xc4# 2 99 99 99 99 0 99\r\n30 \xe9\xa0 3 1 99 99 99 99 99\r\n");
    Main->Writing = true;
    Main->PeakBin = bin;
    FindNote();
    ShowNote();
    QCOMPARE(Main->NoteBox->text(), box);
    QCOMPARE(Main->Memo1->document()->lastBlock().text(), line);  // as held: its plain text turns U+00A0 into a blank
  }

  void FindNote_logsNothing_whenNotWriting() {
    WriteTable(kTable);
    Main->PeakBin = 20;
    FindNote();
    QCOMPARE(Main->Current.Key, 30);
    QVERIFY(MemoLines().isEmpty());
  }

  void FindNote_replacesAChordsFretsWhole() {
    WriteTable(kTable);
    Main->Current.Fret1 = 3;
    Main->Current.Fret6 = 3;
    Main->PeakBin = 40;
    FindNote();
    QCOMPARE(QString::fromStdString(tavro::NoteRowText(Main->Current)), QStringLiteral("40 E  2 0 99 99 99 99 99"));
  }

  void FindNote_startingRow_whenAboveTheFirstKey() {
    WriteTable(kTable);
    Main->Writing = true;
    Main->PeakBin = 41;
    FindNote();
    QCOMPARE(Main->Current.Letter, 'C');
    QCOMPARE(Main->Current.Accidental, '#');
    QCOMPARE(MemoLines(), QStringList{QStringLiteral("C# 0 99 99 99 99 99 99")});
  }

  void FindNote_readsLfOnlyTables() {
    WriteTable("40 E  2 0 99 99 99 99 99\n35 A# 2 99 99 99 99 0 99\n\n30 F  3 1 99 99 99 99 99\n");
    Main->PeakBin = 31;
    FindNote();
    QCOMPARE(Main->Current.Key, 35);
  }

  void FindNote_readsTheFileAfreshEveryCall() {
    WriteTable(kTable);
    Main->PeakBin = 35;
    FindNote();
    QCOMPARE(Main->Current.Letter, 'A');
    WriteTable("35 B  2 99 99 99 99 2 99\r\n");
    FindNote();
    QCOMPARE(Main->Current.Letter, 'B');
  }

  void FindNote_missingFile_warnsAndChangesNothing() {
    WriteTable(kTable);
    Main->Writing = true;
    Main->PeakBin = 35;
    FindNote();
    const TNoteEntry before = Main->Current;
    QVERIFY(QFile::remove(QStringLiteral("Notes.dat")));
    Main->PeakBin = 40;
    FindNote();
    QCOMPARE(f_->dialogs.shown.size(), std::size_t{1});
    QCOMPARE(f_->dialogs.shown[0].text, QStringLiteral("The file notes.dat not found.  Note sampling not available"));
    QCOMPARE(f_->dialogs.shown[0].type, TMsgDlgType::mtWarning);
    QVERIFY(Main->Current == before);
    QCOMPARE(MemoLines().size(), 1);
    FindNote();  // and again at the next identified buffer
    QCOMPARE(f_->dialogs.shown.size(), std::size_t{2});
  }

  void FindNote_malformedRow_warnsWithItsLine_andChangesNothing() {
    WriteTable(QByteArray(kTable) + "\r\n25 G  3 x 99 99 99 99 99\r\n");
    Main->Writing = true;
    Main->PeakBin = 35;
    FindNote();
    const TNoteEntry before = Main->Current;
    const QStringList linesBefore = MemoLines();
    Main->PeakBin = 20;  // the search reads down to the faulty row on line 5
    FindNote();
    QCOMPARE(f_->dialogs.shown.size(), std::size_t{1});
    QCOMPARE(f_->dialogs.shown[0].text,
             QStringLiteral("The file notes.dat has a faulty row at line 5.  Note sampling not available"));
    QCOMPARE(f_->dialogs.shown[0].type, TMsgDlgType::mtWarning);
    QVERIFY(Main->Current == before);
    QCOMPARE(MemoLines(), linesBefore);
    // The file was closed: it can be replaced and read at once.
    WriteTable(kTable);
    FindNote();
    QCOMPARE(Main->Current.Key, 30);
  }

  void FindNote_missingField_isMalformed() {
    WriteTable("40 E  2 0 99 99 99 99\r\n35 A# 2 99 99 99 99 0 99\r\n");
    const TNoteEntry before = Main->Current;
    Main->PeakBin = 35;
    FindNote();
    QCOMPARE(f_->dialogs.shown.size(), std::size_t{1});
    QCOMPARE(f_->dialogs.shown[0].text,
             QStringLiteral("The file notes.dat has a faulty row at line 1.  Note sampling not available"));
    QVERIFY(Main->Current == before);
  }
};

QTEST_MAIN(FindNoteTest)
#include "FindNoteTest.moc"
