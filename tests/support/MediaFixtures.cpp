// The media files the media tests make (tests/support/MediaFixtures.h).
#include "tests/support/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <random>

namespace media_test {

// Makes the media files the tests use, either by running an external tool or by writing bytes
// directly. RunTool starts the tool, waits for it with a time limit and turns a failed start, a
// timeout or a bad exit into a message. MakeAvi, MakeWav and MakeDiscImage return that text
// unchanged. The two disc makers write a BIN and its CUE sheet side by side, both through
// WriteFile.
QString RunTool(const QString& program, const QStringList& args, int timeoutMs) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  // A program that is not installed never starts, so the message points to the setup script.
  if (!p.waitForStarted(10000)) return program + " cannot be started: is it installed (scripts/setup.sh)?";
  if (!p.waitForFinished(timeoutMs)) {
    // The hung tool is killed and given up to 5 s to end before the timeout message is returned.
    p.kill();
    p.waitForFinished(5000);
    return program + " did not finish in time";
  }
  // Output channels are merged, so the failure text carries the tool's error output too.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return program + " failed: " + QString::fromLocal8Bit(p.readAll());
  return {};
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool WriteFile(const QString& path, const Bytes& bytes) {
  return WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

QByteArray RandomBytes(int size, unsigned seed) {
  std::mt19937 rng(seed);
  QByteArray out(size, '\0');
  // Each byte is the low 8 bits of one draw, so a given seed always gives the same bytes.
  for (char& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

QString MakeAvi(const QString& path, int frames) {
  return RunTool("gst-launch-1.0",
                 {"-q", "videotestsrc", QStringLiteral("num-buffers=%1").arg(frames), "!",
                  "video/x-raw,width=160,height=120,framerate=25/1", "!", "jpegenc", "!", "avimux", "!",
                  "filesink", "location=" + path});
}

QString MakeWav(const QString& path, double seconds) {
  return RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", QString::number(seconds),
                         "sine", "440", "vol", "0.3"});
}

QString MakeDiscImage(const QString& folder, const std::vector<int>& seconds, QString* cue) {
  QByteArray bin;
  QString sheet = "FILE \"disc.bin\" BINARY\r\n";
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    const QString raw = folder + QStringLiteral("/track%1.raw").arg(i + 1);
    const QString error = RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L",
                                          "-t", "raw", raw, "synth", QString::number(seconds[i]), "sine",
                                          QString::number(220 * (i + 1)), "vol", "0.3"});
    if (!error.isEmpty()) return error;
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly)) return "cannot read " + raw;
    QByteArray pcm = f.readAll();
    // Each track is padded to whole 2352-byte sectors; for example, 1 s of 16-bit stereo at 44100
    // Hz is 176400 bytes, exactly 75 sectors.
    if (pcm.size() % 2352 != 0) pcm.append(QByteArray(2352 - pcm.size() % 2352, '\0'));
    // The track's first sector is counted before its samples are appended.
    const int sector = bin.size() / 2352;
    bin.append(pcm);
    // INDEX is minutes:seconds:frames at 75 sectors a second, so sector 150 becomes 00:02:00.
    sheet += QStringLiteral("  TRACK %1 AUDIO\r\n    INDEX 01 %2:%3:%4\r\n")
                 .arg(i + 1, 2, 10, QChar('0'))
                 .arg(sector / 75 / 60, 2, 10, QChar('0'))
                 .arg(sector / 75 % 60, 2, 10, QChar('0'))
                 .arg(sector % 75, 2, 10, QChar('0'));
  }
  *cue = folder + "/disc.cue";
  if (!WriteFile(folder + "/disc.bin", bin) || !WriteFile(*cue, sheet.toLatin1())) return "cannot write the disc image";
  return {};
}

QString MakeOddDisc(const QString& folder, const QString& kind, QString* cue) {
  QByteArray sheet, bin;
  // Any other kind, such as "no disc", keeps an empty sheet and an empty BIN.
  if (kind == "unreadable") sheet = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n";
  if (kind == "data only") {
    sheet = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
    bin = QByteArray(4 * 75 * 2352, '\0');
  }
  // Spaces become dashes, so "data only" is written under data-only.
  const QString at = folder + "/" + QString(kind).replace(' ', '-');
  if (!QDir().mkpath(at)) return "cannot make " + at;
  *cue = at + "/disc.cue";
  if (!WriteFile(at + "/disc.bin", bin) || !WriteFile(*cue, sheet)) return "cannot write the disc image in " + at;
  return {};
}

}  // namespace media_test
