// The MIDI back end on real FluidSynth, playing into the suite's PulseAudio
// server: the length from our tempo map, an RMID file, Previous and Next,
// and an open without a sound server. Failed opens, playing to the end and
// pause are in the contract of every back end (MediaBackendContractTest.cpp).
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "player/backends/MidiBackend.h"
#include "tests/support/MediaFixtures.h"

using namespace media_test;

class MediaMidiBackendTest : public QObject {
  Q_OBJECT

 private:
  // Owned by the test object, so the two song files last for every test in the case and are
  // removed with it.
  QTemporaryDir dir_;
  QString song_, rmi_;
  // Turns the QString path into a file-system name with QFile::encodeName; every open in these
  // tests uses automatic device selection.
  static TMediaOpenRequest Request(const QString& path) { return {QFile::encodeName(path).toStdString(), dtAutoSelect, false}; }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song_ = dir_.filePath("song.mid");
    rmi_ = dir_.filePath("song.rmi");
    // Both files carry the same song, so each must report kSongLengthMs, the RMID one only after
    // its wrapper is taken off.
    QVERIFY(WriteFile(song_, TempoChangeSong()));
    QVERIFY(WriteFile(rmi_, WrapRmid(TempoChangeSong())));
  }

  void open_lengthComesFromTheTempoMap() {
    TMidiBackend midi;
    const TMediaStatus s = midi.Open(Request(song_));
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(midi.Length().Value, kSongLengthMs);
    QCOMPARE(midi.Tracks().Value, 1u);
    QCOMPARE(midi.Mode().Value, std::uint32_t{mpStopped});
    QCOMPARE(midi.Position().Value, 0u);
    QVERIFY(midi.Capabilities().CanPlay);
    QVERIFY(!midi.Capabilities().CanStep);
    // Matches the CanStep flag above: a back end that cannot step refuses Step with
    // meUnsupportedCommand instead of ignoring it.
    QCOMPARE(midi.Step(1).Code, std::uint32_t{meUnsupportedCommand});
  }

  void open_rmiFile_isUnwrapped() {
    TMidiBackend midi;
    const TMediaStatus s = midi.Open(Request(rmi_));
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(midi.Length().Value, kSongLengthMs);
  }

  void previousAndNext_goToTheStartAndTheEnd() {
    TMidiBackend midi;
    QVERIFY(midi.Open(Request(song_)).Ok());
    // Next on a single-track song jumps to its end, so the position equals the whole length.
    QVERIFY(midi.Next().Ok());
    QCOMPARE(midi.Position().Value, kSongLengthMs);
    QVERIFY(midi.Previous().Ok());
    QCOMPARE(midi.Position().Value, 0u);
    QVERIFY(midi.Play().Ok());
    // Plays past 300 ms so that the Previous after Stop starts from the middle of the song, not
    // from its start.
    QTRY_VERIFY_WITH_TIMEOUT(midi.Position().Value > 300, 5000);
    QVERIFY(midi.Stop().Ok());
    QVERIFY(midi.Previous().Ok());
    QCOMPARE(midi.Position().Value, 0u);
    QVERIFY(midi.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(midi.Position().Value > 0, 5000);
    // Under one second after restarting shows that Previous really went back to 0 instead of
    // resuming where Stop left off.
    QVERIFY(midi.Position().Value < 1000);
  }

  void open_withoutASoundServer_failsAndSaysSo() {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // A socket path that does not exist, so the back end cannot reach any PulseAudio server.
    qputenv("PULSE_SERVER", "unix:/nonexistent/tavro/pulse");
    TMidiBackend midi;
    const TMediaStatus s = midi.Open(Request(song_));
    // Restored before the checks, because a failing QCOMPARE returns at once and would leave the
    // variable changed for later tests; a null value means it was unset, so it is unset again
    // rather than set to empty.
    if (saved.isNull())
      qunsetenv("PULSE_SERVER");
    else
      qputenv("PULSE_SERVER", saved);
    QCOMPARE(s.Code, std::uint32_t{meDevice});
    QVERIFY2(QString::fromStdString(s.Text).contains("cannot reach the sound server"), s.Text.c_str());
  }
};

QTEST_GUILESS_MAIN(MediaMidiBackendTest)
#include "MediaMidiBackendTest.moc"
