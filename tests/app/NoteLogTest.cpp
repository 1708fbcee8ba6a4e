// The note display and the sampled-notes log on the control form: the
// level meter's colours and fill as painted, the note box, the Write
// toggle, Clear while writing, and saving the list: the exact bytes, a
// replaced file, a cancelled dialog, and failed saves shown by the default
// error box with an existing file left as it was.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <functional>
#include <numbers>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/AppTestMain.h"
#include "tests/support/ShellFixture.h"
#include "platform/Gauge.h"
#include "synth/GuitarNotes.h"

using tavro_test::ShellFixture;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a modal message box showed.
struct ShownBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  bool defaultIsOk = false;
};

// Runs action; every message box it opens modally is recorded and closed
// with its OK button. Boxes still open after 5 s are closed by force.
std::vector<ShownBox> BoxesDuring(const std::function<void()>& action) {
  std::vector<ShownBox> boxes;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->property("seen").toBool()) return;
    box->setProperty("seen", true);
    ShownBox shown{box->windowTitle(), box->text(), box->icon(), {}, false};
    for (QAbstractButton* b : box->buttons()) shown.buttons << b->text();
    shown.defaultIsOk = box->defaultButton() == box->button(QMessageBox::Ok);
    boxes.push_back(shown);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  poll.start();
  giveUp.start(5000);
  action();
  return boxes;
}

// A folder in which nobody may create files, for as long as it lives: mode
// 0555 for an ordinary user; for root, who ignores modes, the file system's
// immutable flag. Available() is false where neither works.
class LockedFolder {
 public:
  explicit LockedFolder(const QString& path) : path_(path) {
    if (geteuid() != 0) {
      locked_ = chmod(path.toLocal8Bit().constData(), 0555) == 0;
      return;
    }
    SetImmutable(true);
  }
  ~LockedFolder() {
    if (!locked_) return;
    if (geteuid() != 0)
      chmod(path_.toLocal8Bit().constData(), 0755);
    else
      SetImmutable(false);
  }
  bool Available() const { return locked_; }

 private:
  void SetImmutable(bool on) {
    const int fd = open(path_.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) locked_ = on;
    }
    close(fd);
  }
  QString path_;
  bool locked_ = false;
};

}  // namespace

class NoteLogTest : public QObject {
  Q_OBJECT

 private slots:
  // --- level meter ---

  void showLevel_setsBandColourAndFill_data() {
    QTest::addColumn<quint32>("level");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("progress");
    const QColor lime(0, 255, 0), yellow(255, 255, 0), red(255, 0, 0);
    QTest::newRow("0") << 0u << lime << 0;
    QTest::newRow("30") << 30u << lime << 30;
    QTest::newRow("31") << 31u << yellow << 31;
    QTest::newRow("60") << 60u << yellow << 60;
    QTest::newRow("61") << 61u << red << 61;
    QTest::newRow("100, full bar") << 100u << red << 100;
    QTest::newRow("128, full bar") << 128u << red << 100;
  }
  void showLevel_setsBandColourAndFill() {
    QFETCH(quint32, level);
    QFETCH(QColor, colour);
    QFETCH(int, progress);
    ShellFixture f;
    Main->Level = level;
    ShowLevel();
    TGauge* gauge = f.form()->Gauge1;
    QCOMPARE(gauge->ForeColor(), colour);
    QCOMPARE(gauge->Progress(), progress);
    // As painted: 17 x 149 with a one-pixel border, filling from the bottom.
    const QImage image = gauge->grab().toImage();
    QCOMPARE(image.size(), QSize(17, 149));
    const QColor teal(0, 128, 128);
    const int filled = 147 * progress / 100;
    QCOMPARE(image.pixelColor(8, 147), filled > 0 ? colour : teal);      // bottom inner row
    QCOMPARE(image.pixelColor(8, 1), filled == 147 ? colour : teal);     // top inner row
    if (filled > 0 && filled < 147) {
      QCOMPARE(image.pixelColor(8, 148 - filled), colour);
      QCOMPARE(image.pixelColor(8, 147 - filled), teal);
    }
  }

  void showLevel_aboveTheRange_keepsTheColour() {
    ShellFixture f;
    Main->Level = 45;
    ShowLevel();
    Main->Level = 129;
    ShowLevel();
    QCOMPARE(f.form()->Gauge1->ForeColor(), QColor(255, 255, 0));
    QCOMPARE(f.form()->Gauge1->Progress(), 100);
  }

  // --- note box ---

  void showNote_writesTheNoteText_data() {
    QTest::addColumn<char>("letter");
    QTest::addColumn<char>("accidental");
    QTest::addColumn<int>("octave");
    QTest::addColumn<QString>("text");
    QTest::newRow("sharp") << 'F' << '#' << 3 << "F#3";
    QTest::newRow("natural") << 'E' << ' ' << 2 << "E2";
    QTest::newRow("other accidental") << 'B' << 'b' << 3 << "B3";
    QTest::newRow("all zero") << '\0' << '\0' << 0 << "";
  }
  void showNote_writesTheNoteText() {
    QFETCH(char, letter);
    QFETCH(char, accidental);
    QFETCH(int, octave);
    QFETCH(QString, text);
    ShellFixture f;
    Main->Current = TNoteEntry{};
    Main->Current.Letter = letter;
    Main->Current.Accidental = accidental;
    Main->Current.Octave = octave;
    ShowNote();
    QCOMPARE(f.form()->NoteBox->text(), text);
  }

  // --- Write and Clear ---

  void writeB_togglesCaptionAndWriting() {
    ShellFixture f;
    TMain* form = f.form();
    form->WriteB->click();
    QCOMPARE(form->WriteB->text(), QString("Stop &Writing"));
    QVERIFY(form->Writing);
    form->WriteB->click();
    QCOMPARE(form->WriteB->text(), QString("&Write to Text"));
    QVERIFY(!form->Writing);
  }

  void clear_whileWriting_keepsWriting_andTheNextNoteIsLineTwo() {
    ShellFixture f;
    TMain* form = f.form();
    form->WriteB->click();
    form->Memo1->appendPlainText("typed by the user");
    form->Memo1->appendPlainText("C  3 99 3 99 99 99 99");
    form->Button1->click();
    QCOMPARE(form->Memo1->toPlainText(), QString("Sampled Notes"));
    QVERIFY(form->Writing);
    QCOMPARE(form->WriteB->text(), QString("Stop &Writing"));
    form->SampleClick();
    QCoreApplication::sendPostedEvents(form, TWaveEvent::EventType());
    QVERIFY(f.device.Deliver(tavro::ToneBuffer(440.0, 40.0)));
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(form, TWaveEvent::EventType());
    QCOMPARE(form->Memo1->toPlainText(), QString("Sampled Notes\nA  4 5 99 99 99 99 99"));
    QCOMPARE(form->NoteBox->text(), QString("A4"));
  }

  // --- saving ---

  void save_writesTheListWithCrLf_data() {
    QTest::addColumn<QStringList>("added");  // lines added after Clear
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("after Clear: 15 bytes") << QStringList() << QByteArray("Sampled Notes\r\n");
    QTest::newRow("two notes") << QStringList{"A  4 5 99 99 99 99 99", "E  2 99 99 99 99 99 0"}
                               << QByteArray("Sampled Notes\r\nA  4 5 99 99 99 99 99\r\nE  2 99 99 99 99 99 0\r\n");
    QTest::newRow("typed empty line") << QStringList{"", "x"} << QByteArray("Sampled Notes\r\n\r\nx\r\n");
  }
  void save_writesTheListWithCrLf() {
    QFETCH(QStringList, added);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    ShellFixture f;
    TMain* form = f.form();
    form->Button1->click();
    for (const QString& line : added) form->Memo1->appendPlainText(line);
    f.files.saveAnswers = {path};
    form->Button2->click();
    QCOMPARE(ReadAll(path), bytes);
    QVERIFY(f.dialogs.shown.empty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.txt"});  // no temporary left
  }

  void save_afterClear_isExactly15Bytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath("after-clear");
    ShellFixture f;
    f.form()->Memo1->appendPlainText("A  4 5 99 99 99 99 99");
    f.form()->Button1->click();
    f.files.saveAnswers = {path};
    f.form()->Button2->click();
    QCOMPARE(QFileInfo(path).size(), 15);
    QVERIFY(!QFileInfo::exists(path + ".txt"));  // no extension is added
  }

  void save_replacesAnExistingFile_withoutAsking() {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.txt");
    QVERIFY(WriteAll(path, QByteArray(4000, 'z')));
    ShellFixture f;
    f.files.saveAnswers = {path};
    f.form()->Button2->click();
    QCOMPARE(ReadAll(path), QByteArray("Sampled Notes\r\n"));
    QVERIFY(f.dialogs.shown.empty());
  }

  void save_cancelled_writesNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.txt");
    QVERIFY(WriteAll(path, "kept"));
    ShellFixture f;
    f.files.saveAnswers = {std::nullopt};
    f.form()->Button2->click();
    QCOMPARE(ReadAll(path), QByteArray("kept"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.txt"});
    QVERIFY(f.dialogs.shown.empty());
  }

  // A failed save raises "Cannot create file <name>", which escapes the
  // click's handler and is shown by the application's default error box;
  // the list and an existing file of that name stay as they were.
  void save_failing_showsTheDefaultErrorBox_andKeepsTheFile_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("missing folder, name beyond ASCII") << "missing-utf8";
    QTest::newRow("folder is a file") << "file-as-folder";
    QTest::newRow("name is a folder") << "folder";
    QTest::newRow("folder not writable, file exists") << "locked";
  }
  void save_failing_showsTheDefaultErrorBox_andKeepsTheFile() {
    QFETCH(QString, where);
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<LockedFolder> lock;
    if (where == "missing") path = dir.filePath("no-such-folder/notes.txt");
    if (where == "missing-utf8") path = dir.filePath(QString::fromUtf8("fehlt/Noten-\u00e4\u266f.txt"));
    if (where == "file-as-folder") {
      QVERIFY(WriteAll(dir.filePath("plain"), "x"));
      path = dir.filePath("plain/notes.txt");
    }
    if (where == "folder") {
      QVERIFY(QDir(dir.path()).mkdir("notes"));
      path = dir.filePath("notes");
    }
    if (where == "locked") {
      QVERIFY(QDir(dir.path()).mkdir("locked"));
      path = dir.filePath("locked/notes.txt");
      QVERIFY(WriteAll(path, "earlier notes\r\n"));
      lock = std::make_unique<LockedFolder>(dir.filePath("locked"));
      if (!lock->Available()) QSKIP("this file system cannot lock a folder against root");
    }
    ShellFixture f;
    TMain* form = f.form();
    form->Memo1->appendPlainText("A  4 5 99 99 99 99 99");
    const QString list = form->Memo1->toPlainText();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    f.files.saveAnswers = {path};
    // A real click, so the error travels the way a user's click does.
    const auto boxes = BoxesDuring([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); });
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].text, "Cannot create file " + path + ".");
    QCOMPARE(boxes[0].title, QString("Tavro for Windows"));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].buttons, QStringList{"OK"});
    QVERIFY(boxes[0].defaultIsOk);
    QVERIFY(f.dialogs.shown.empty());  // not the program's own message dialog
    QCOMPARE(form->Memo1->toPlainText(), list);
    if (where == "locked") {
      lock.reset();
      QCOMPARE(ReadAll(path), QByteArray("earlier notes\r\n"));
      QCOMPARE(QDir(dir.filePath("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.txt"});
    }
    if (where == "folder") QVERIFY(QFileInfo(path).isDir());
    // The program goes on: the next save works.
    const QString good = dir.filePath("good.txt");
    f.files.saveAnswers = {good};
    QVERIFY(BoxesDuring([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); }).empty());
    QCOMPARE(ReadAll(good), QByteArray("Sampled Notes\r\nA  4 5 99 99 99 99 99\r\n"));
  }
};

TAVRO_APP_TEST_MAIN(NoteLogTest)
#include "NoteLogTest.moc"
