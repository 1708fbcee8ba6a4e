#pragma once
// Media files the media tests make for themselves, in a temporary folder:
// the MIDI song written byte by byte (MediaMidiBytes.h), a short AVI from
// gst-launch-1.0 (videotestsrc ! jpegenc ! avimux), a WAV and a BIN/CUE
// audio disc image of three tracks from sox, and files of random bytes.
// Every tool runs with bounded time; a missing tool fails the test with a
// message (scripts/setup.sh installs them all). Each maker returns an empty
// text when it succeeded, else what went wrong.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "tests/support/MediaMidiBytes.h"

namespace media_test {

// Runs a tool and waits at most timeoutMs (milliseconds); empty when it
// succeeded, else what went wrong (with the tool's output).
QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 60000);

// Writes bytes to path; false when the file cannot be written whole.
bool WriteFile(const QString& path, const QByteArray& bytes);
bool WriteFile(const QString& path, const Bytes& bytes);

// size bytes from a generator seeded with seed (the same bytes every run).
QByteArray RandomBytes(int size, unsigned seed);

// AVI: `frames` frames of 160 x 120 at 25 frames a second, JPEG in AVI.
QString MakeAvi(const QString& path, int frames = 50);

// WAV: a sine tone of `seconds`, 44100 Hz stereo 16 bits.
QString MakeWav(const QString& path, double seconds);

// A BIN/CUE audio disc in folder: one raw CD-DA track per entry of
// `seconds` (16-bit stereo 44100 Hz, little-endian, as a CUE "BINARY" file
// holds it), each a whole number of 2352-byte sectors; returns the .cue path
// in *cue.
QString MakeDiscImage(const QString& folder, const std::vector<int>& seconds, QString* cue);

// Disc images for what a drive reports besides a good audio disc, each in
// its own folder under `folder` as disc.cue with its disc.bin:
//   "no disc":     an empty sheet and an empty BIN: libcdio opens the device
//                  and finds no table of contents, as in a drive with no disc;
//   "unreadable":  one audio track on an empty BIN: the table of contents
//                  reads, the first audio sector does not;
//   "data only":   one data track (MODE1) of 4 s: nothing to play.
// Returns an error text, or empty with the .cue path in *cue.
QString MakeOddDisc(const QString& folder, const QString& kind, QString* cue);

}  // namespace media_test
