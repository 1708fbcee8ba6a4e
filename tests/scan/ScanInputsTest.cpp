// tavro-scan on what is not a plain audio file: the 8-bit WAVs GStreamer
// decodes to nothing, files with no audio, pipes, FIFOs and standard input,
// a report that cannot be written, and note tables that are not tables.
// Every run is bounded; a FIFO's writer is the test itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "ScanRun.h"
#include "tests/support/PulseTools.h"

using tavro_test::Lines;
using tavro_test::Scan;
using tavro_test::ScanResult;
using tavro_test::ScanSetup;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Opens fifo for writing once a reader has it open (at most 10 s).
int OpenFifoForWriting(const QString& fifo) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    const int fd = open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    QThread::msleep(20);
  }
  return -1;
}

// a4.wav (2 s, 16 bits) with its header changed: the data chunk's size
// field set to dataSize, the channels and rate fields to channels and rate
// (-1 keeps a field).
QByteArray ForgedWav(const QByteArray& wav, qint64 dataSize, int channels = -1, qint64 rate = -1) {
  QByteArray forged = wav;
  const qsizetype data = forged.indexOf("data");
  const qsizetype format = forged.indexOf("fmt ");
  auto put = [&](qsizetype at, quint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i) forged[at + i] = char((value >> (8 * i)) & 0xFF);
  };
  if (dataSize >= 0) put(data + 4, quint64(dataSize), 4);
  if (channels >= 0) put(format + 10, quint64(channels), 2);
  if (rate >= 0) put(format + 12, quint64(rate), 4);
  return forged;
}

}  // namespace

class ScanInputsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("TAVRO_SCAN")), "TAVRO_SCAN does not name the built tavro-scan");
    signal(SIGPIPE, SIG_IGN);  // a cut-off FIFO shows as EPIPE on the test's write
    QVERIFY(dir_.isValid());
    const QString d = dir_.path();
    QVERIFY(tavro_test::MakeTone(d + "/a4.wav", 440.0, 2.0));
    QVERIFY(tavro_test::Run("sh", {"-c", "sox -n -r 11025 -c 1 -b 16 -t wav - synth 3 sine 440 gain -6 | cat > '" + d +
                                             "/piped.wav'"}));
    QVERIFY(tavro_test::Run("sox", {"-n", "-r", "11025", "-c", "1", "-b", "8", "-e", "unsigned-integer",
                                    d + "/empty.wav", "trim", "0", "0"}));
    QVERIFY(tavro_test::Run("sox", {"-n", "-r", "11025", "-c", "1", "-b", "8", d + "/short.wav", "synth", "0.1",
                                    "sine", "440"}));
    QVERIFY(tavro_test::Run("gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=10", "!", "jpegenc", "!", "avimux",
                                               "!", "filesink", "location=" + d + "/video.avi"}));
    QVERIFY(tavro_test::Run("gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=1", "!", "pngenc", "!", "filesink",
                                               "location=" + d + "/picture.png"}));
  }

  // sox "synth 1" and "synth 3" at 11025 Hz, 8 bits: valid WAVs with an odd
  // data size that Debian 12's GStreamer decodes to nothing.
  void eightBitWavs_giveEveryBuffer_data() {
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("buffers");
    QTest::newRow("synth 1") << "1" << 5;
    QTest::newRow("synth 1.5") << "1.5" << 8;
    QTest::newRow("synth 3") << "3" << 16;
  }
  void eightBitWavs_giveEveryBuffer() {
    QFETCH(QString, seconds);
    QFETCH(int, buffers);
    const QString file = dir_.path() + "/u" + seconds + ".wav";
    QVERIFY(tavro_test::Run("sox", {"-n", "-r", "11025", "-b", "8", "-e", "unsigned-integer", "-c", "1", file, "synth",
                                    seconds, "sine", "195"}));
    const ScanResult r = Scan({"--buffers", file});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = Lines(r.out);
    QCOMPARE(lines.size(), buffers);
    for (const QString& line : lines) QVERIFY2(line.endsWith("\tloud\tG3"), qPrintable(line));
  }

  // Nothing decoded from a non-empty file is a failure, through either decoder.
  void nothingDecoded_isStatus1() {
    const QString empty = dir_.path() + "/empty.wav";
    const ScanResult fromFile = Scan({empty});
    QCOMPARE(fromFile.exitCode, 1);
    QCOMPARE(fromFile.err, "tavro-scan: no audio decoded from " + empty + "\n");
    QCOMPARE(fromFile.out, QString());
    ScanSetup piped;
    piped.stdinBytes = ReadAll(empty);
    const ScanResult fromPipe = Scan({"-"}, piped);
    QCOMPARE(fromPipe.exitCode, 1);
    QCOMPARE(fromPipe.err, QString("tavro-scan: no audio decoded from -\n"));
  }

  // Decoded, but less than one buffer: an empty report, and a word why.
  void lessThanOneBuffer_saysSo() {
    const ScanResult r = Scan({"--buffers", dir_.path() + "/short.wav"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains("holds 1103 samples") && r.err.contains("less than one buffer"), qPrintable(r.err));
  }

  void noAudioStream_saysSo_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("video only") << "video.avi";
    QTest::newRow("picture") << "picture.png";
  }
  void noAudioStream_saysSo() {
    QFETCH(QString, file);
    const QString path = dir_.path() + "/" + file;
    const ScanResult r = Scan({path});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, "tavro-scan: no audio stream in " + path + "\n");
  }

  // "-" reads standard input: a pipe or a regular file (a WAV either way by libsndfile).
  void standardInput_isRead_data() {
    QTest::addColumn<bool>("pipe");
    QTest::newRow("pipe") << true;
    QTest::newRow("regular file") << false;
  }
  void standardInput_isRead() {
    QFETCH(bool, pipe);
    ScanSetup setup;
    if (pipe) {
      setup.stdinBytes = ReadAll(dir_.path() + "/a4.wav");
    } else {
      setup.stdinFile = dir_.path() + "/a4.wav";
    }
    const ScanResult r = Scan({"--buffers", "-"}, setup);
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = Lines(r.out);
    QCOMPARE(lines.size(), 10);
    for (const QString& line : lines) QVERIFY2(line.endsWith("\t81\tloud\tA4"), qPrintable(line));
  }

  // A WAV whose header gives the placeholder length that sox and arecord
  // write to a pipe, or less than follows, is read to the end of its
  // samples, through a pipe and from a file alike; samples followed by
  // another chunk end where the header says. 2 s = 10 buffers, 1 s = 5,
  // 3 s = 16.
  void wavLength_isWhatFollows_data() {
    QTest::addColumn<QByteArray>("wav");
    QTest::addColumn<int>("buffers");
    const QByteArray tone = ReadAll(dir_.path() + "/a4.wav");
    const qsizetype samples = tone.indexOf("data") + 8;
    const QByteArray half = ForgedWav(tone, 44100 * 2);
    const QByteArray list = half.left(samples + 44100 * 2) + QByteArray("LIST\x04\0\0\0INFO", 12);
    for (const bool pipe : {true, false}) {
      const char* how = pipe ? "pipe" : "file";
      QTest::addRow("sox's placeholder 0x7FFFF000, %s", how) << ForgedWav(tone, 0x7FFFF000) << 10;
      QTest::addRow("0xFFFFFFFF, %s", how) << ForgedWav(tone, 0xFFFFFFFF) << 10;
      QTest::addRow("half the samples, %s", how) << half << 10;
      QTest::addRow("sox into a pipe, %s", how) << ReadAll(dir_.path() + "/piped.wav") << 16;
      QTest::addRow("a chunk after the samples, %s", how) << list << 5;
    }
  }
  void wavLength_isWhatFollows() {
    QFETCH(QByteArray, wav);
    QFETCH(int, buffers);
    ScanSetup setup;
    if (QString(QTest::currentDataTag()).endsWith("pipe")) {
      setup.stdinBytes = wav;
    } else {
      setup.stdinFile = dir_.path() + "/forged.wav";
      QVERIFY(WriteFile(setup.stdinFile, wav));
    }
    const ScanResult r = Scan({"--buffers", "-"}, setup);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(Lines(r.out).size(), buffers);
    QCOMPARE(r.err, QString());
  }

  // A header with 0 channels or 0 Hz is told as such, with status 1, as
  // other files that cannot be decoded.
  void impossibleWav_saysWhy_data() {
    QTest::addColumn<QByteArray>("wav");
    QTest::addColumn<QString>("why");
    const QByteArray tone = ReadAll(dir_.path() + "/a4.wav");
    for (const bool pipe : {true, false}) {
      const char* how = pipe ? "pipe" : "file";
      QTest::addRow("0 channels, %s", how) << ForgedWav(tone, -1, 0) << "the file has 0 channels";
      QTest::addRow("0 Hz, %s", how) << ForgedWav(tone, -1, -1, 0) << "the file's sample rate is 0 Hz";
    }
  }
  void impossibleWav_saysWhy() {
    QFETCH(QByteArray, wav);
    QFETCH(QString, why);
    ScanSetup setup;
    if (QString(QTest::currentDataTag()).endsWith("pipe")) {
      setup.stdinBytes = wav;
    } else {
      setup.stdinFile = dir_.path() + "/impossible.wav";
      QVERIFY(WriteFile(setup.stdinFile, wav));
    }
    for (const QStringList& args : {QStringList{"-"}, QStringList{"--pitch", "-"}}) {
      const ScanResult r = Scan(args, setup);
      QCOMPARE(r.exitCode, 1);
      QCOMPARE(r.err, "tavro-scan: cannot decode -: " + why + "\n");
    }
  }

  // tavro-scan opens the FIFO once and reads it to the end: the writer gets
  // every byte in, and the report is whole.
  void fifo_isReadToTheEnd_withoutCuttingTheWriterOff() {
    const QString fifo = dir_.path() + "/tone.fifo";
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QProcess scan;
    scan.setWorkingDirectory(tavro_test::BinaryDir() + "/share/tavro");
    scan.start(qEnvironmentVariable("TAVRO_SCAN"), {"--buffers", fifo});
    QVERIFY(scan.waitForStarted(10000));
    const int fd = OpenFifoForWriting(fifo);
    QVERIFY2(fd >= 0, "tavro-scan never opened the FIFO");
    const QByteArray bytes = ReadAll(dir_.path() + "/a4.wav");
    qsizetype written = 0;
    while (written < bytes.size()) {
      const ssize_t n = write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
      if (n <= 0) break;
      written += n;
    }
    const int writeErrno = errno;
    close(fd);
    QVERIFY2(written == bytes.size(), qPrintable(QString("wrote %1 of %2 bytes: %3")
                                                     .arg(written).arg(bytes.size()).arg(strerror(writeErrno))));
    if (!scan.waitForFinished(60000)) {
      scan.kill();
      scan.waitForFinished(5000);
      QFAIL("tavro-scan did not finish after the writer closed the FIFO");
    }
    QCOMPARE(scan.exitCode(), 0);
    QCOMPARE(Lines(QString::fromUtf8(scan.readAllStandardOutput())).size(), 10);
  }

  // A FIFO nobody writes to: a bounded wait, then a clear message.
  void fifo_withoutWriter_givesUpWithStatus1() {
    const QString fifo = dir_.path() + "/silent.fifo";
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const ScanResult r = Scan({fifo});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, "tavro-scan: cannot read " + fifo + ": nothing arrived within 10 s\n");
  }

  void reportThatCannotBeWritten_isStatus1() {
    ScanSetup setup;
    setup.stdoutFile = "/dev/full";
    const ScanResult r = Scan({dir_.path() + "/a4.wav"}, setup);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QString("tavro-scan: cannot write the report: No space left on device\n"));
  }

  void tableOver1MiB_isRefused_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("2 MiB file") << "big.dat";
  }
  void tableOver1MiB_isRefused() {
    QFETCH(QString, table);
    if (!table.startsWith('/')) {
      QByteArray rows;
      while (rows.size() < (2 << 20)) rows += "83 A  4 5 99 99 99 99 99\r\n";
      table = dir_.path() + "/" + table;
      QVERIFY(WriteFile(table, rows));
    }
    const ScanResult r = Scan({"--table", table, dir_.path() + "/a4.wav"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, "tavro-scan: cannot read the note table " + table + ": larger than 1 MiB, which no note table is\n");
  }

  void oddTables_warnOnStandardError_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("note");
    QTest::newRow("empty") << QByteArray() << "holds no rows" << "C#0";
    QTest::newRow("blank lines only") << QByteArray("\r\n\r\n") << "holds no rows" << "C#0";
    QTest::newRow("ascending keys") << QByteArray("14 E  2 99 99 99 99 99 0\r\n83 A  4 5 99 99 99 99 99\r\n")
                                    << "not in descending order of key: key 83 on line 2 follows key 14 on line 1"
                                    << "C#0";
  }
  void oddTables_warnOnStandardError() {
    QFETCH(QByteArray, table);
    QFETCH(QString, warning);
    QFETCH(QString, note);
    const QString path = dir_.path() + "/odd.dat";
    QVERIFY(WriteFile(path, table));
    const ScanResult r = Scan({"--table", path, "--buffers", dir_.path() + "/a4.wav"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.startsWith("tavro-scan: warning: the note table " + path + " ") && r.err.contains(warning),
             qPrintable(r.err));
    QCOMPARE(Lines(r.err).size(), 1);
    QVERIFY2(Lines(r.out).value(0).endsWith("\tloud\t" + note), qPrintable(r.out));
  }

  // A table of NUL bytes around one row: no raw NUL reaches the report.
  void nulInTheTable_isWrittenAsHex() {
    const QString path = dir_.path() + "/nul.dat";
    QVERIFY(WriteFile(path, QByteArray("83 \0\0 4 5 99 99 99 99 99\r\n", 26)));
    const ScanResult r = Scan({"--table", path, dir_.path() + "/a4.wav"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!r.rawOut.contains('\0'));
    QCOMPARE(Lines(r.out).value(1), QString("\\x00\\x00 4 5 99 99 99 99 99"));
    QVERIFY(!r.err.toUtf8().contains('\0'));
  }

 private:
  QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(ScanInputsTest)
#include "ScanInputsTest.moc"
