// tavro-scan --pitch as a user runs it, on files made by sox: the line
// format, the reference pitch, silence, the frames' spacing and centre
// times, the two-core scan against one pass, the command line's errors,
// the progress line on a terminal, and a report that cannot be written.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ScanRun.h"
#include "tests/support/PulseTools.h"

using tavro_test::Lines;
using tavro_test::Scan;
using tavro_test::ScanResult;
using tavro_test::ScanSetup;

namespace {

// F#3 (A4 = 440 Hz) raised by 15 cents.
const double kToneHz = 440.0 * std::exp2((-15.0 * 100.0 + 15.0) / 1200.0);

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Sox(const QStringList& args) { return tavro_test::Run("sox", args, 60000); }

// The tab-separated columns of a line.
QStringList Columns(const QString& line) { return line.split('\t'); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? NAN : v[v.size() / 2];
}

}  // namespace

class PitchScanProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("TAVRO_SCAN")), "TAVRO_SCAN does not name the built tavro-scan");
    QVERIFY(dir_.isValid());
    const QString d = dir_.path();
    // Stereo, the channels at different levels: they are mixed to mono.
    QVERIFY2(Sox({"-n", "-r", "48000", "-c", "2", "-b", "16", d + "/tone.wav", "synth", "1.5", "sine",
                  QString::number(kToneHz, 'f', 4), "remix", "1v0.6", "1v0.3"}),
             "sox could not make the stereo tone");
    QVERIFY(Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", d + "/silence.wav", "trim", "0", "1"}));
    QVERIFY(Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", d + "/a4.wav", "synth", "1.5", "sine", "440", "gain",
                 "-6", "pad", "0.5", "0"}));
    QVERIFY(Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", d + "/glide.wav", "synth", "70", "sine", "80-900",
                 "gain", "-6"}));
    QVERIFY(Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", d + "/long.wav", "synth", "30", "sine", "220", "gain",
                 "-6"}));
    QVERIFY(Sox({"-n", "-r", "11025", "-c", "1", "-b", "8", d + "/minutes.wav", "synth", "120", "sine", "220",
                 "gain", "-6"}));
    QVERIFY(Sox({"-n", "-r", "44100", "-c", "1", d + "/header-only.wav", "trim", "0", "0"}));
    QFile(d + "/empty.wav").open(QIODevice::WriteOnly);
    QFile text(d + "/notes.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not audio at all\n");
  }

  // Time with 3 decimals, Hz with 2, the note as the note box writes it,
  // signed cents with 1 decimal; the stereo tone reads F#3 +15 cents.
  void lines_timeHzNoteCents_tabSeparated() {
    const ScanResult r = Scan({"--pitch", dir_.path() + "/tone.wav"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QStringList lines = Lines(r.out);
    QVERIFY(lines.size() > 60);
    const QRegularExpression time("^\\d+\\.\\d{3}$"), hz("^\\d+\\.\\d{2}$"), cents("^[+-]\\d+\\.\\d$");
    int pitched = 0;
    for (const QString& line : lines) {
      const QStringList f = Columns(line);
      QVERIFY2(f.size() == 4, qPrintable(line));
      QVERIFY2(time.match(f[0]).hasMatch(), qPrintable(line));
      if (f[0].toDouble() < 0.1 || f[0].toDouble() > 1.4) continue;
      QVERIFY2(hz.match(f[1]).hasMatch(), qPrintable(line));
      QVERIFY2(std::abs(f[1].toDouble() - kToneHz) < 0.05, qPrintable(line));
      QCOMPARE(f[2], QString("F#3"));
      QVERIFY2(cents.match(f[3]).hasMatch(), qPrintable(line));
      QVERIFY2(std::abs(f[3].toDouble() - 15.0) <= 0.3, qPrintable(line));
      ++pitched;
    }
    QVERIFY(pitched > 50);
  }

  // --a4 moves the note and the cents: the tone is 15 cents over F#3 at
  // 440, 15 - 7.85 at 442, and 16.27 over G3 at 415.
  void a4_movesTheCents_data() {
    QTest::addColumn<QStringList>("a4");
    QTest::addColumn<QString>("note");
    QTest::addColumn<double>("cents");
    QTest::newRow("default 440") << QStringList{} << "F#3" << 15.0;
    QTest::newRow("--a4 442") << QStringList{"--a4", "442"} << "F#3" << 15.0 - 1200.0 * std::log2(442.0 / 440.0);
    QTest::newRow("--a4=442") << QStringList{"--a4=442"} << "F#3" << 15.0 - 1200.0 * std::log2(442.0 / 440.0);
    QTest::newRow("--a4 415") << QStringList{"--a4", "415"} << "G3" << 15.0 - 1200.0 * std::log2(415.0 / 440.0) - 100.0;
  }
  void a4_movesTheCents() {
    QFETCH(QStringList, a4);
    QFETCH(QString, note);
    QFETCH(double, cents);
    const ScanResult r = Scan(QStringList{"--pitch"} + a4 + QStringList{dir_.path() + "/tone.wav"});
    QCOMPARE(r.exitCode, 0);
    std::vector<double> read;
    for (const QString& line : Lines(r.out)) {
      const QStringList f = Columns(line);
      QCOMPARE(f.size(), 4);
      if (f[0].toDouble() < 0.1 || f[0].toDouble() > 1.4) continue;
      QCOMPARE(f[2], note);
      read.push_back(f[3].toDouble());
    }
    QVERIFY(read.size() > 50);
    const double median = Median(read);
    QVERIFY2(std::abs(median - cents) <= 0.2, qPrintable(QString("median %1, want %2").arg(median).arg(cents)));
  }

  void silence_linesWithEmptyColumns() {
    const ScanResult r = Scan({"--pitch", dir_.path() + "/silence.wav"});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split('\n');
    QVERIFY(lines.size() > 40);
    QCOMPARE(lines.last(), QString());  // every line ends with a line end
    for (int i = 0; i + 1 < lines.size(); ++i)
      QVERIFY2(QRegularExpression("^\\d+\\.\\d{3}\t\t\t$").match(lines[i]).hasMatch(), qPrintable(lines[i]));
  }

  // Frames at most 25 ms apart, evenly, each stamped with its centre: the
  // tone that starts at 0.5 s is heard in the frames centred after it, and
  // in none centred before it (a frame spans less than 80 ms).
  void frames_evenlySpaced_centreTimes() {
    const ScanResult r = Scan({"--pitch", dir_.path() + "/a4.wav"});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = Lines(r.out);
    QVERIFY(lines.size() > 80);
    std::vector<double> t;
    for (const QString& line : lines) t.push_back(Columns(line)[0].toDouble());
    QVERIFY2(t.front() > 0.0 && t.front() < 0.05, qPrintable(lines.front()));
    const double step = (t.back() - t.front()) / static_cast<double>(t.size() - 1);
    QVERIFY2(step > 0.015 && step <= 0.025, qPrintable(QString::number(step)));
    for (std::size_t i = 0; i < t.size(); ++i) {
      QVERIFY2(std::abs(t[i] - (t.front() + static_cast<double>(i) * step)) <= 0.0011, qPrintable(lines[int(i)]));
      const QStringList f = Columns(lines[int(i)]);
      if (t[i] < 0.5 - 0.04) QVERIFY2(f[1].isEmpty(), qPrintable(lines[int(i)]));
      if (t[i] > 0.5 + 0.04 && t[i] < 1.95) {
        QVERIFY2(std::abs(f[1].toDouble() - 440.0) < 0.05, qPrintable(lines[int(i)]));
        QCOMPARE(f[2], QString("A4"));
      }
    }
  }

  // A regular file is analysed in chunks on two cores; the same samples
  // through a pipe are read in one pass. The reports are the same, byte for
  // byte (70 s: three chunks, the last one alone).
  void twoCores_sameReportAsOnePass() {
    const QString glide = dir_.path() + "/glide.wav";
    const ScanResult chunked = Scan({"--pitch", glide});
    QCOMPARE(chunked.exitCode, 0);
    ScanSetup piped;
    piped.stdinBytes = ReadAll(glide);
    const ScanResult onePass = Scan({"--pitch", "-"}, piped);
    QCOMPARE(onePass.exitCode, 0);
    QVERIFY(Lines(chunked.out).size() > 3400);
    QCOMPARE(chunked.out.size(), onePass.out.size());
    QVERIFY(chunked.out == onePass.out);
  }

  // Command-line errors exit 2 with a message and the usage; a file that
  // cannot be read gives the message and exit status the note report gives.
  void errors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString d = dir_.path();
    const QString tone = d + "/tone.wav";
    QTest::newRow("--a4 399.9") << QStringList{"--pitch", "--a4", "399.9", tone} << 2
                                << "tavro-scan: --a4 399.9 is outside 400 to 480 Hz\n";
    QTest::newRow("--a4 480.1") << QStringList{"--pitch", "--a4", "480.1", tone} << 2
                                << "tavro-scan: --a4 480.1 is outside 400 to 480 Hz\n";
    QTest::newRow("--a4 abc") << QStringList{"--pitch", "--a4", "abc", tone} << 2
                              << "tavro-scan: --a4 wants the frequency of A4 in Hz, not 'abc'\n";
    QTest::newRow("--a4 442Hz") << QStringList{"--pitch", "--a4=442Hz", tone} << 2
                                << "tavro-scan: --a4 wants the frequency of A4 in Hz, not '442Hz'\n";
    QTest::newRow("--a4 without a value") << QStringList{"--pitch", "--a4"} << 2
                                          << "tavro-scan: --a4 needs the frequency of A4 in Hz\n";
    QTest::newRow("--a4 without --pitch") << QStringList{"--a4", "442", tone} << 2
                                          << "tavro-scan: --a4 sets the reference pitch of --pitch or --strum: give one of them too\n";
    QTest::newRow("--pitch with --buffers")
        << QStringList{"--pitch", "--buffers", tone} << 2
        << "tavro-scan: --pitch and --buffers are two different reports: give one\n";
    QTest::newRow("--pitch with --table") << QStringList{"--pitch", "--table", "Notes.dat", tone} << 2
                                          << "tavro-scan: --pitch uses no note table: leave --table out\n";
    QTest::newRow("missing file") << QStringList{"--pitch", d + "/none.wav"} << 1
                                  << "tavro-scan: cannot read " + d + "/none.wav: No such file or directory\n";
    QTest::newRow("not audio") << QStringList{"--pitch", d + "/notes.txt"} << 1 << "";
    QTest::newRow("empty file") << QStringList{"--pitch", d + "/empty.wav"} << 1 << "";
    QTest::newRow("header, no samples") << QStringList{"--pitch", d + "/header-only.wav"} << 1
                                        << "tavro-scan: no audio decoded from " + d + "/header-only.wav\n";
  }
  void errors() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const ScanResult r = Scan(args);
    QCOMPARE(r.exitCode, status);
    QCOMPARE(r.out, QString());
    if (status == 2) {
      QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
      QVERIFY2(r.err.contains("usage: tavro-scan"), qPrintable(r.err));
      return;
    }
    if (!message.isEmpty()) QCOMPARE(r.err, message);
    // The note report says the same of the same file.
    const ScanResult notes = Scan({args.last()});
    QCOMPARE(notes.exitCode, status);
    QCOMPARE(r.err, notes.err);
  }

  // On a terminal (a pty from script), standard error shows the progress
  // and erases it at the end; into a file it shows nothing.
  void progress_onlyOnATerminal() {
    const QString d = dir_.path();
    const QString command = "'" + qEnvironmentVariable("TAVRO_SCAN") + "' --pitch '" + d + "/long.wav' >'" + d +
                            "/long.txt'";
    QProcess script;
    script.start("timeout", {"120", "script", "-qec", command, "/dev/null"});
    QVERIFY(script.waitForStarted(10000));
    QVERIFY2(script.waitForFinished(150000), "script did not finish");
    QCOMPARE(script.exitCode(), 0);
    const QString terminal = QString::fromUtf8(script.readAllStandardOutput());
    QVERIFY2(QRegularExpression("\rtavro-scan: \\d+ s of 30 s analysed \\(\\d+%\\)").match(terminal).hasMatch(),
             qPrintable(terminal));
    QVERIFY2(QRegularExpression("\r +\r$").match(terminal).hasMatch(), qPrintable(terminal));
    QVERIFY(Lines(QString::fromUtf8(ReadAll(d + "/long.txt"))).size() > 1400);

    const ScanResult r = Scan({"--pitch", d + "/long.wav"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
  }

  // A full disk or a reader that went away: exit 1 with the reason.
  void writeErrors_exitOne() {
    ScanSetup full;
    full.stdoutFile = "/dev/full";
    const ScanResult r = Scan({"--pitch", dir_.path() + "/minutes.wav"}, full);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QString("tavro-scan: cannot write the report: No space left on device\n"));

    // 120 s make 6000 lines, far more than a pipe holds once head has left.
    QProcess shell;
    shell.start("bash", {"-c", "\"$0\" --pitch \"$1\" | head -c 1 >/dev/null; exit \"${PIPESTATUS[0]}\"",
                         qEnvironmentVariable("TAVRO_SCAN"), dir_.path() + "/minutes.wav"});
    QVERIFY(shell.waitForStarted(10000));
    QVERIFY2(shell.waitForFinished(60000), "tavro-scan | head did not finish");
    QCOMPARE(shell.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()),
             QString("tavro-scan: cannot write the report: Broken pipe\n"));
  }

 private:
  QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(PitchScanProgramTest)
#include "PitchScanProgramTest.moc"
