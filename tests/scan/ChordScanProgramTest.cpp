// tavro-scan --chords as a user runs it, on files made by sox: the line
// format and the chord changes of a small strummed file, files that name
// nothing (silence, a single note, shorter than a frame), the command
// line's errors, missing and bad chord files, and a report that cannot be
// written.
#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "ScanRun.h"
#include "tests/support/PulseTools.h"

using tavro_test::Lines;
using tavro_test::Scan;
using tavro_test::ScanResult;
using tavro_test::ScanSetup;

namespace {

bool Sox(const QStringList& args) { return tavro_test::Run("sox", args, 60000); }

bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// sox's plucked strings, mono, as a strum of all the notes at once.
QStringList Pluck(const QString& rate, const QString& file, const QStringList& notes) {
  QStringList args = {"-n", "-r", rate, "-c", "1", "-b", "16", file, "synth", "2"};
  for (const QString& n : notes) args << "pluck" << n;
  args << "remix" << "-" << "gain" << "-n" << "-6";
  return args;
}

}  // namespace

class ChordScanProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("TAVRO_SCAN")), "TAVRO_SCAN does not name the built tavro-scan");
    QVERIFY(dir_.isValid());
    const QString d = dir_.path();
    QVERIFY2(Sox(Pluck("44100", d + "/am.wav", {"A2", "E3", "A3", "C4", "E4"})), "sox could not pluck Am");
    QVERIFY(Sox(Pluck("44100", d + "/d.wav", {"D3", "A3", "D4", "F#4"})));
    QVERIFY(Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", d + "/quiet.wav", "trim", "0", "0.5"}));
    // 0.5 s of silence, Am, D, 1 s of silence; in stereo.
    QVERIFY(Sox({d + "/quiet.wav", d + "/am.wav", d + "/d.wav", d + "/quiet.wav", d + "/quiet.wav", "-c", "2",
                 d + "/song.wav"}));
    QVERIFY(Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", d + "/note.wav", "synth", "2", "pluck", "A2", "gain",
                 "-n", "-6", "pad", "0.5", "0.5"}));
    QVERIFY(Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", d + "/short.wav", "synth", "0.05", "sine", "440"}));
  }

  // "time\tname": the chord's start with 3 decimals and its name as the
  // chord list spells it; an empty name where the sound stops.
  void lines_startAndName_tabSeparated() {
    const ScanResult r = Scan({"--chords", dir_.path() + "/song.wav"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QStringList lines = Lines(r.out);
    QVERIFY2(lines.size() >= 3, qPrintable(r.out));
    const QRegularExpression format("^[0-9]+\\.[0-9]{3}\\t[^\\t]*$");
    for (const QString& line : lines) QVERIFY2(format.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(lines.first().section('\t', 1), QString("Am"));
    QVERIFY2(std::abs(lines.first().section('\t', 0, 0).toDouble() - 0.5) < 0.03, qPrintable(lines.first()));
    QCOMPARE(lines[1].section('\t', 1), QString("D"));
    QVERIFY2(std::abs(lines[1].section('\t', 0, 0).toDouble() - 2.5) < 0.05, qPrintable(lines[1]));
    QCOMPARE(lines.last().section('\t', 1), QString());
    QVERIFY2(lines.last().section('\t', 0, 0).toDouble() > 4.4, qPrintable(lines.last()));
    QVERIFY(r.out.endsWith('\n'));
  }

  // Nothing sounds as a chord: no lines at all.
  void noChord_noLines_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("silence") << "quiet.wav";
    QTest::newRow("a single note") << "note.wav";
  }
  void noChord_noLines() {
    QFETCH(QString, file);
    const ScanResult r = Scan({"--chords", dir_.path() + "/" + file});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString());
  }

  void shorterThanAFrame_noLinesAndSaysSo() {
    const ScanResult r = Scan({"--chords", dir_.path() + "/short.wav"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains("less than one frame"), qPrintable(r.err));
  }

  void otherReports_commandLineError_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--pitch") << QStringList{"--chords", "--pitch"};
    QTest::newRow("--buffers") << QStringList{"--buffers", "--chords"};
    QTest::newRow("--table") << QStringList{"--chords", "--table", "Notes.dat"};
    QTest::newRow("--a4") << QStringList{"--chords", "--a4", "440"};
  }
  void otherReports_commandLineError() {
    QFETCH(QStringList, args);
    const ScanResult r = Scan(args << dir_.path() + "/song.wav");
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains("--chords cannot be combined"), qPrintable(r.err));
    QVERIFY2(r.err.contains("tavro-scan --chords AUDIOFILE"), qPrintable(r.err));
  }

  // The chord files come from the current directory; missing or bad ones
  // stop the scan before any line.
  void chordFiles_missingOrBad_exit1_data() {
    QTest::addColumn<QByteArray>("list");   // "-" for no file, "fifo" for a FIFO nothing writes to
    QTest::addColumn<QByteArray>("chords");
    QTest::addColumn<QString>("message");
    QTest::newRow("no chord list") << QByteArray("-") << QByteArray("0 1 0 2 3 99 C\r\n")
                                   << "there is no chord list Chordlst.dat";
    QTest::newRow("no chord file") << QByteArray("C\r\n") << QByteArray("-") << "there is no chord file Chord.dat";
    QTest::newRow("a bad number") << QByteArray("C\r\nAm\r\n") << QByteArray("0 1 0 2 3 99 C\r\n0 1 2 x 0 99 Am\r\n")
                                  << "has an invalid number on line 2";
    QTest::newRow("a line short") << QByteArray("C\r\nAm\r\n") << QByteArray("0 1 0 2 3 99 C\r\n")
                                  << "has no line 2 for the chord \"Am\"";
    QTest::newRow("no chords") << QByteArray("") << QByteArray("") << "holds no chords";
    QTest::newRow("a FIFO chord list") << QByteArray("fifo") << QByteArray("0 1 0 2 3 99 C\r\n")
                                       << "the chord list Chordlst.dat is not a regular file";
  }
  void chordFiles_missingOrBad_exit1() {
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, chords);
    QFETCH(QString, message);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    if (list == "fifo") QCOMPARE(mkfifo(QFile::encodeName(work.path() + "/Chordlst.dat").constData(), 0600), 0);
    else if (list != "-") QVERIFY(Write(work.path() + "/Chordlst.dat", list));
    if (chords != "-") QVERIFY(Write(work.path() + "/Chord.dat", chords));
    ScanSetup setup;
    setup.workDir = work.path();
    const ScanResult r = Scan({"--chords", dir_.path() + "/song.wav"}, setup);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith("tavro-scan: cannot read the chords: "), qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
  }

  // The shipped files copied elsewhere name the same chords there.
  void chordFiles_fromTheCurrentDirectory() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString data = tavro_test::BinaryDir() + "/share/tavro/";
    QVERIFY(Write(work.path() + "/Chordlst.dat", ReadAll(data + "Chordlst.dat")));
    QVERIFY(Write(work.path() + "/Chord.dat", ReadAll(data + "Chord.dat")));
    ScanSetup setup;
    setup.workDir = work.path();
    const ScanResult here = Scan({"--chords", dir_.path() + "/song.wav"}, setup);
    const ScanResult shipped = Scan({"--chords", dir_.path() + "/song.wav"});
    QCOMPARE(here.exitCode, 0);
    QCOMPARE(here.out, shipped.out);
  }

  void reportNotWritten_exit1() {
    ScanSetup setup;
    setup.stdoutFile = "/dev/full";
    const ScanResult r = Scan({"--chords", dir_.path() + "/song.wav"}, setup);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("cannot write the report"), qPrintable(r.err));
  }

 private:
  QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(ChordScanProgramTest)
#include "ChordScanProgramTest.moc"
