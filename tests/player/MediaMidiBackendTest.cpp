// The MIDI back end on real FluidSynth, playing into the suite's PulseAudio
// server: the length from our tempo map, a position that moves while
// playing and comes to the end, pause, rewind, and the failed opens.
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>

#include "player/backends/MidiBackend.h"
#include "tests/player/MediaFixtures.h"

using namespace media_test;

class MediaMidiBackendTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString song_, rmi_, junk_, truncated_;
  static TMediaOpenRequest Request(const QString& path) { return {QFile::encodeName(path).toStdString(), dtAutoSelect, false}; }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song_ = dir_.filePath("song.mid");
    rmi_ = dir_.filePath("song.rmi");
    junk_ = dir_.filePath("junk.mid");
    truncated_ = dir_.filePath("truncated.mid");
    QVERIFY(WriteFile(song_, TempoChangeSong()));
    QVERIFY(WriteFile(rmi_, WrapRmid(TempoChangeSong())));
    QVERIFY(WriteFile(junk_, RandomBytes(4096, 7)));
    const Bytes song = TempoChangeSong();
    QVERIFY(WriteFile(truncated_, Bytes(song.begin(), song.begin() + 60)));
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
    QCOMPARE(midi.Step(1).Code, std::uint32_t{meUnsupportedCommand});
  }

  void open_rmiFile_isUnwrapped() {
    TMidiBackend midi;
    const TMediaStatus s = midi.Open(Request(rmi_));
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(midi.Length().Value, kSongLengthMs);
  }

  void play_positionMovesAndComesToTheEnd() {
    TMidiBackend midi;
    QVERIFY(midi.Open(Request(song_)).Ok());
    std::vector<TMPModes> told;
    midi.SetModeListener([&](TMPModes m) { told.push_back(m); });
    QVERIFY(midi.Play().Ok());
    QCOMPARE(midi.Mode().Value, std::uint32_t{mpPlaying});
    QTRY_VERIFY_WITH_TIMEOUT(midi.Position().Value > 0, 5000);
    const std::uint32_t early = midi.Position().Value;
    QTRY_VERIFY_WITH_TIMEOUT(midi.Position().Value > early, 5000);
    QVERIFY(midi.Position().Value <= kSongLengthMs);
    QTRY_COMPARE_WITH_TIMEOUT(midi.Mode().Value, std::uint32_t{mpStopped}, 10000);
    QCOMPARE(midi.Position().Value, kSongLengthMs);
    QCOMPARE(told, std::vector<TMPModes>{mpStopped});

    // Play at the end starts again from the start.
    QVERIFY(midi.Play().Ok());
    QVERIFY(midi.Position().Value < kSongLengthMs / 2);
    QTRY_VERIFY_WITH_TIMEOUT(midi.Position().Value > 0, 5000);
    QVERIFY(midi.Stop().Ok());
  }

  void pause_holdsThePosition_andPlayResumes() {
    TMidiBackend midi;
    QVERIFY(midi.Open(Request(song_)).Ok());
    QVERIFY(midi.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(midi.Position().Value > 200, 5000);
    QVERIFY(midi.Pause().Ok());
    QCOMPARE(midi.Mode().Value, std::uint32_t{mpPaused});
    const std::uint32_t held = midi.Position().Value;
    QTest::qWait(400);
    QCOMPARE(midi.Position().Value, held);
    QVERIFY(midi.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(midi.Position().Value > held, 5000);
    QVERIFY(midi.Stop().Ok());
    QCOMPARE(midi.Mode().Value, std::uint32_t{mpStopped});
  }

  void previousAndNext_goToTheStartAndTheEnd() {
    TMidiBackend midi;
    QVERIFY(midi.Open(Request(song_)).Ok());
    QVERIFY(midi.Next().Ok());
    QCOMPARE(midi.Position().Value, kSongLengthMs);
    QVERIFY(midi.Previous().Ok());
    QCOMPARE(midi.Position().Value, 0u);
    QVERIFY(midi.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(midi.Position().Value > 300, 5000);
    QVERIFY(midi.Stop().Ok());
    QVERIFY(midi.Previous().Ok());
    QCOMPARE(midi.Position().Value, 0u);
    QVERIFY(midi.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(midi.Position().Value > 0, 5000);
    QVERIFY(midi.Position().Value < 1000);
  }

  void open_fails_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::uint32_t>("code");
    QTest::addColumn<QString>("textPart");
    QTest::newRow("missing") << dir_.filePath("nothere.mid") << std::uint32_t{meFileUnreadable}
                             << "cannot be read: No such file or directory";
    QTest::newRow("folder") << dir_.path() << std::uint32_t{meFileUnreadable} << "Is a directory";
    QTest::newRow("random bytes") << junk_ << std::uint32_t{meUnsupportedFile} << "not a MIDI file";
    QTest::newRow("truncated") << truncated_ << std::uint32_t{meUnsupportedFile} << "cut short";
  }
  void open_fails() {
    QFETCH(QString, file);
    QFETCH(std::uint32_t, code);
    QFETCH(QString, textPart);
    TMidiBackend midi;
    const TMediaStatus s = midi.Open(Request(file));
    QCOMPARE(s.Code, code);
    QVERIFY2(QString::fromStdString(s.Text).contains(textPart), s.Text.c_str());
    QVERIFY2(QString::fromStdString(s.Text).contains(file), s.Text.c_str());
  }

  void open_withoutASoundServer_failsAndSaysSo() {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tavro/pulse");
    TMidiBackend midi;
    const TMediaStatus s = midi.Open(Request(song_));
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
