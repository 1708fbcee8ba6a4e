// Saving the sampled-notes list from the control form (Save to File): the
// exact bytes with CR LF, a replaced file, a cancelled dialog, failed saves
// shown by the default error box with an existing file left as it was (a
// full disk among them, on a real tmpfs mounted by the test), and links,
// device nodes, FIFOs and locked folders written in place.
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tests/app/AppTestMain.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/FileSystemFixtures.h"

using tavro_test::FifoReader;
using tavro_test::LockedFolder;
using tavro_test::ShellFixture;
using tavro_test::SmallTmpfs;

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

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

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

}  // namespace

class NotesSaveTest : public QObject {
  Q_OBJECT

 private slots:
  // The list is saved as 8-bit text, Latin-1 like the tables it comes
  // from: one byte a character, no-break spaces included. A character that
  // 8-bit text cannot hold is the default error box's message, and nothing
  // is written.
  void save_isLatin1_andACharacterBeyond8Bits_isAnError() {
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    ShellFixture f;
    TMain* form = f.form();
    form->Memo1->setPlainText(QString::fromUtf16(u"Sampled Notes\n\u00c4# 2 99 99 99 99 0 99\u00a0"));
    f.files.saveAnswers = {path};
    form->Button2->click();
    QCOMPARE(ReadAll(path), QByteArray("Sampled Notes\r\n\xc4# 2 99 99 99 99 0 99\xa0\r\n"));

    form->Memo1->appendPlainText(QString::fromUtf16(u"\u20ac 5"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    f.files.saveAnswers = {path};
    const auto boxes = BoxesDuring([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); });
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].text,
             QString("The sampled notes cannot be saved as 8-bit text: line 3 holds the character U+20AC."));
    QCOMPARE(boxes[0].title, QString("Tavro for Windows"));
    QCOMPARE(ReadAll(path), QByteArray("Sampled Notes\r\n\xc4# 2 99 99 99 99 0 99\xa0\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.txt"});
  }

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

  // A failed save raises "Cannot create file <name>.  <the system's
  // reason>", which escapes the click's handler and is shown by the
  // application's default error box; the list and an existing file of that
  // name stay as they were, and nothing waits for a FIFO nobody reads.
  void save_failing_showsTheDefaultErrorBox_andKeepsTheFile_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "missing" << "No such file or directory";
    QTest::newRow("missing folder, name beyond ASCII") << "missing-utf8" << "No such file or directory";
    QTest::newRow("folder is a file") << "file-as-folder" << "Not a directory";
    QTest::newRow("name is a folder") << "folder" << "Is a directory";
    QTest::newRow("FIFO nothing reads") << "fifo" << "it is a FIFO that nothing reads from";
  }
  void save_failing_showsTheDefaultErrorBox_andKeepsTheFile() {
    QFETCH(QString, where);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path;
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
    if (where == "fifo") {
      path = dir.filePath("fifo");
      QCOMPARE(mkfifo(Local(path).c_str(), 0644), 0);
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
    QCOMPARE(boxes[0].text, "Cannot create file " + path + ".  " + reason + ".");
    QCOMPARE(boxes[0].title, QString("Tavro for Windows"));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].buttons, QStringList{"OK"});
    QVERIFY(boxes[0].defaultIsOk);
    QVERIFY(f.dialogs.shown.empty());  // not the program's own message dialog
    QCOMPARE(form->Memo1->toPlainText(), list);
    if (where == "folder") QVERIFY(QFileInfo(path).isDir());
    if (where == "fifo") {
      struct stat st {};
      QVERIFY(stat(Local(path).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    }
    // The program goes on: the next save works.
    const QString good = dir.filePath("good.txt");
    f.files.saveAnswers = {good};
    QVERIFY(BoxesDuring([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); }).empty());
    QCOMPARE(ReadAll(good), QByteArray("Sampled Notes\r\nA  4 5 99 99 99 99 99\r\n"));
  }

  // A full disk (a real tmpfs of 64 KiB, filled up): the save fails with
  // the default error box, an existing 3000-byte file keeps its bytes and a
  // new name leaves no file behind.
  void save_onAFullDisk_showsTheErrorBox_andLeavesTheDiskAsItWas_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("over an existing 3000-byte file") << true;
    QTest::newRow("new name") << false;
  }
  void save_onAFullDisk_showsTheErrorBox_andLeavesTheDiskAsItWas() {
    QFETCH(bool, existing);
    SmallTmpfs disk(64 * 1024);
    if (!disk.Available()) QSKIP(qPrintable("no tmpfs can be mounted here: " + QString::fromStdString(disk.Why())));
    const QString path = QString::fromStdString(disk.File("notes.txt"));
    QByteArray old("Sampled Notes\r\n");
    while (old.size() < 3000) old += "E  2 99 99 99 99 99 0\r\n";
    old.truncate(3000);
    if (existing) QVERIFY(WriteAll(path, old));
    QVERIFY(disk.Fill());
    ShellFixture f;
    TMain* form = f.form();
    for (int i = 0; i < 200; ++i) form->Memo1->appendPlainText("A  4 5 99 99 99 99 99");
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    f.files.saveAnswers = {path};
    const auto boxes = BoxesDuring([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); });
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].text, "Cannot create file " + path + ".  No space left on device.");
    QCOMPARE(boxes[0].title, QString("Tavro for Windows"));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    const QStringList left = QDir(QString::fromStdString(disk.Path())).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (existing) {
      QCOMPARE(ReadAll(path), old);
      QCOMPARE(left, (QStringList{"filler", "notes.txt"}));
    } else {
      QCOMPARE(left, QStringList{"filler"});
    }
  }

  // What is not a regular file with one name in a writable folder is written
  // in place: hard links stay links, a locked folder gets no new file, a
  // device node stays the device, a FIFO stays a FIFO and its reader gets
  // the list.
  void save_ontoLinksNodesAndLockedFolders_writesInPlace_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("hard-linked file") << "link";
    QTest::newRow("writable file in a locked folder") << "locked";
    QTest::newRow("null device") << "null";
    QTest::newRow("FIFO with a reader") << "fifo";
  }
  void save_ontoLinksNodesAndLockedFolders_writesInPlace() {
    QFETCH(QString, kind);
    const QByteArray expected = "Sampled Notes\r\nA  4 5 99 99 99 99 99\r\n";
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("in"));
    const QString folder = dir.filePath("in");
    const QString path = folder + "/notes.txt";
    std::unique_ptr<LockedFolder> lock;
    std::unique_ptr<FifoReader> reader;
    if (kind == "link") {
      QVERIFY(WriteAll(path, QByteArray(5000, 'z')));
      QCOMPARE(link(Local(path).c_str(), Local(folder + "/other.txt").c_str()), 0);
    }
    if (kind == "locked") {
      QVERIFY(WriteAll(path, "earlier notes\r\n"));
      lock = std::make_unique<LockedFolder>(Local(folder));
      if (!lock->Available()) QSKIP(lock->Why().c_str());
    }
    if (kind == "null" && mknod(Local(path).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      QSKIP("cannot make a device node here");
    if (kind == "fifo") {
      QCOMPARE(mkfifo(Local(path).c_str(), 0644), 0);
      reader = std::make_unique<FifoReader>(Local(path), FifoReader::Behaviour::Read);
      QVERIFY(reader->Opened());
    }
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    struct stat was {};
    QCOMPARE(lstat(Local(path).c_str(), &was), 0);

    ShellFixture f;
    TMain* form = f.form();
    form->Memo1->appendPlainText("A  4 5 99 99 99 99 99");
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    f.files.saveAnswers = {path};
    const auto boxes = BoxesDuring([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); });
    for (const ShownBox& box : boxes) qWarning("box: %s", qPrintable(box.text));
    QVERIFY(boxes.empty());
    if (lock) lock->Unlock();

    struct stat is {};
    QCOMPARE(lstat(Local(path).c_str(), &is), 0);
    QCOMPARE(is.st_ino, was.st_ino);  // the same node, not a replacement
    QCOMPARE(is.st_mode & S_IFMT, was.st_mode & S_IFMT);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
    if (kind == "link") {
      QCOMPARE(ReadAll(folder + "/other.txt"), expected);
      QCOMPARE(is.st_nlink, nlink_t(2));
    }
    if (kind == "locked") QCOMPARE(ReadAll(path), expected);
    if (kind == "null") QCOMPARE(is.st_rdev, makedev(1, 3));
    if (kind == "fifo") QCOMPARE(QByteArray::fromStdString(reader->Finish()), expected);
  }
};

TAVRO_APP_TEST_MAIN(NotesSaveTest)
#include "NotesSaveTest.moc"
