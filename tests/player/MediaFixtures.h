#pragma once
// Media files the media tests make for themselves, in a temporary folder:
// the MIDI song written byte by byte (MediaMidiBytes.h), a short AVI from
// gst-launch-1.0 (videotestsrc ! jpegenc ! avimux), a WAV and a BIN/CUE
// audio disc image of three tracks from sox, and files of random bytes.
// Every tool runs with bounded time; a missing tool fails the test with a
// message (scripts/setup.sh installs them all).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <random>
#include <vector>

#include "tests/player/MediaMidiBytes.h"

namespace media_test {

// Runs a tool and waits at most timeoutMs; empty when it succeeded, else
// what went wrong (with the tool's output).
inline QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 60000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(10000)) return program + " cannot be started: is it installed (scripts/setup.sh)?";
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(5000);
    return program + " did not finish in time";
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return program + " failed: " + QString::fromLocal8Bit(p.readAll());
  return {};
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline bool WriteFile(const QString& path, const Bytes& bytes) {
  return WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

inline QByteArray RandomBytes(int size, unsigned seed) {
  std::mt19937 rng(seed);
  QByteArray out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

// AVI: `frames` frames of 160 x 120 at 25 frames a second, JPEG in AVI.
inline QString MakeAvi(const QString& path, int frames = 50) {
  return RunTool("gst-launch-1.0",
                 {"-q", "videotestsrc", QStringLiteral("num-buffers=%1").arg(frames), "!",
                  "video/x-raw,width=160,height=120,framerate=25/1", "!", "jpegenc", "!", "avimux", "!",
                  "filesink", "location=" + path});
}

// WAV: a sine tone, 44100 Hz stereo 16 bits.
inline QString MakeWav(const QString& path, double seconds) {
  return RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", QString::number(seconds),
                         "sine", "440", "vol", "0.3"});
}

// A BIN/CUE audio disc: one raw CD-DA track per entry of `seconds` (16-bit
// stereo 44100 Hz, little-endian, as a CUE "BINARY" file holds it), each a
// whole number of 2352-byte sectors; returns the .cue path in *cue.
inline QString MakeDiscImage(const QString& folder, const std::vector<int>& seconds, QString* cue) {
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
    if (pcm.size() % 2352 != 0) pcm.append(QByteArray(2352 - pcm.size() % 2352, '\0'));
    const int sector = bin.size() / 2352;
    bin.append(pcm);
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

}  // namespace media_test
