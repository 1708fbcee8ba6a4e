// The real open and save dialogs: the name filters they offer, the folder
// they start in, and what they hand back. A queued call answers the modal
// dialog the way a player would (type a name, press Enter), offscreen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "platform/QtFileDialogs.h"

namespace {

// Once the dialog is up: remembers the folder it shows, then either chooses
// name (relative to that folder, or absolute) or cancels.
void AnswerNextDialog(QString* shownFolder, const QString& name) {
  QTimer::singleShot(0, [shownFolder, name] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog != nullptr);
    *shownFolder = dialog->directory().absolutePath();
    if (name.isEmpty()) {
      dialog->reject();
    } else {
      dialog->selectFile(name);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, through the public base
    }
  });
}

}  // namespace

class QtFileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one mask in both cases") << "MIDI Files|*.MID" << QStringList{"MIDI Files (*.MID *.mid)"};
    QTest::newRow("several masks and entries")
        << "Media|*.mid;*.avi|All Files|*.*"
        << QStringList{"Media (*.mid *.MID *.avi *.AVI)", "All Files (*)"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("trailing name without pattern") << "Text|*.txt|Odd" << QStringList{"Text (*.txt *.TXT)"};
  }
  void nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter), expected);
  }

  void dialogs_startAtHome_thenInTheLastChosenFolder() {
    QTemporaryDir home;
    QTemporaryDir music;
    QVERIFY(home.isValid() && music.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    QFile song(music.filePath("song.mid"));
    QVERIFY(song.open(QIODevice::WriteOnly));
    song.close();

    TQtFileDialogs dialogs;
    QString shown;
    TOpenDialog open{QStringLiteral("All Files|*.*"), 1, {}};
    AnswerNextDialog(&shown, song.fileName());
    QCOMPARE(dialogs.RunOpen(open), std::optional<QString>(song.fileName()));
    QCOMPARE(shown, QDir(home.path()).absolutePath());

    // The next open without a name starts where the last file was.
    AnswerNextDialog(&shown, QString());
    QCOMPARE(dialogs.RunOpen(open), std::nullopt);
    QCOMPARE(shown, QDir(music.path()).absolutePath());

    // The save dialog keeps its own folder: home until something is saved.
    TSaveDialog save{QStringLiteral("Text|*.txt"), {}};
    AnswerNextDialog(&shown, QStringLiteral("notes.txt"));
    QCOMPARE(dialogs.RunSave(save), std::optional<QString>(QDir(home.path()).absoluteFilePath("notes.txt")));
    QCOMPARE(shown, QDir(home.path()).absolutePath());
    QVERIFY(!QFile::exists(home.filePath("notes.txt")));  // the dialog only names the file

    qputenv("HOME", oldHome);
  }
};

QTEST_MAIN(QtFileDialogsTest)
#include "QtFileDialogsTest.moc"
