// The GStreamer playbin back end on real files the test makes: an AVI from
// gst-launch-1.0 (duration, one-frame steps) and a WAV (plays to its end);
// random bytes named .avi and a missing file fail with their reasons; a file
// name full of pipeline syntax is only ever a file name.
#include <QTest>

#include "player/backends/PlaybinBackend.h"
#include "tests/player/MediaFixtures.h"

using namespace media_test;

class MediaPlaybinBackendTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString avi_, wav_, junk_, oddName_;
  static TMediaOpenRequest Request(const QString& path) { return {QFile::encodeName(path).toStdString(), dtAutoSelect, false}; }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    avi_ = dir_.filePath("clip.avi");
    wav_ = dir_.filePath("tone.wav");
    junk_ = dir_.filePath("junk.avi");
    oddName_ = dir_.filePath("a ! fakesink name=x \"quoted' ; rm -rf .avi");
    QString error = MakeAvi(avi_, 50);  // 2 s at 25 frames a second
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = MakeWav(wav_, 1.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(WriteFile(junk_, RandomBytes(65536, 11)));
    QVERIFY(QFile::copy(avi_, oddName_));
  }

  void openAvi_readsDurationAndVideo() {
    TPlaybinBackend player;
    const TMediaStatus s = player.Open(Request(avi_));
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(player.Length().Value, 2000u);
    QCOMPARE(player.Position().Value, 0u);
    QCOMPARE(player.Tracks().Value, 1u);
    QCOMPARE(player.Mode().Value, std::uint32_t{mpStopped});
    QVERIFY(player.Capabilities().CanStep);
    QVERIFY(player.Capabilities().UsesWindow);
    QVERIFY(!player.Capabilities().CanEject);
  }

  void step_movesOneFrameAtATime() {
    TPlaybinBackend player;
    QVERIFY(player.Open(Request(avi_)).Ok());
    QVERIFY(player.Step(1).Ok());
    QCOMPARE(player.Position().Value, 40u);  // one frame of 1/25 s
    QVERIFY(player.Step(5).Ok());
    QCOMPARE(player.Position().Value, 240u);
    QVERIFY(player.Step(-2).Ok());  // back
    QCOMPARE(player.Position().Value, 160u);
  }

  void step_whilePlaying_pausesFirst() {
    TPlaybinBackend player;
    QVERIFY(player.Open(Request(avi_)).Ok());
    QVERIFY(player.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(player.Position().Value > 200, 5000);
    QVERIFY(player.Step(1).Ok());
    QCOMPARE(player.Mode().Value, std::uint32_t{mpPaused});
    const std::uint32_t at = player.Position().Value;
    QTest::qWait(300);
    QCOMPARE(player.Position().Value, at);
  }

  void playAvi_runsToTheEnd() {
    TPlaybinBackend player;
    QVERIFY(player.Open(Request(avi_)).Ok());
    std::vector<TMPModes> told;
    player.SetModeListener([&](TMPModes m) { told.push_back(m); });
    QVERIFY(player.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(player.Position().Value > 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(player.Mode().Value, std::uint32_t{mpStopped}, 10000);
    QCOMPARE(player.Position().Value, 2000u);
    QCOMPARE(told, std::vector<TMPModes>{mpStopped});
    QVERIFY(player.Previous().Ok());
    QCOMPARE(player.Position().Value, 0u);
  }

  void playWav_positionMovesAndEnds() {
    TPlaybinBackend player;
    const TMediaStatus s = player.Open(Request(wav_));
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(player.Length().Value, 1000u);
    QVERIFY(!player.Capabilities().CanStep);
    QCOMPARE(player.Step(1).Code, std::uint32_t{meUnsupportedCommand});
    QVERIFY(player.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(player.Position().Value > 100, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(player.Mode().Value, std::uint32_t{mpStopped}, 10000);
    QCOMPARE(player.Position().Value, 1000u);
    // Play at the end starts again.
    QVERIFY(player.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(player.Position().Value > 0 && player.Position().Value < 1000, 5000);
  }

  void pauseAndNext() {
    TPlaybinBackend player;
    QVERIFY(player.Open(Request(wav_)).Ok());
    QVERIFY(player.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(player.Position().Value > 100, 5000);
    QVERIFY(player.Pause().Ok());
    QCOMPARE(player.Mode().Value, std::uint32_t{mpPaused});
    const std::uint32_t held = player.Position().Value;
    QTest::qWait(300);
    QCOMPARE(player.Position().Value, held);
    QVERIFY(player.Next().Ok());
    QCOMPARE(player.Position().Value, 1000u);
  }

  void fileNameWithPipelineSyntax_isOnlyAName() {
    TPlaybinBackend player;
    const TMediaStatus s = player.Open(Request(oddName_));
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(player.Length().Value, 2000u);
  }

  void open_fails_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::uint32_t>("code");
    QTest::addColumn<QString>("textPart");
    QTest::newRow("missing") << dir_.filePath("nothere.avi") << std::uint32_t{meFileUnreadable}
                             << "cannot be read: No such file or directory";
    QTest::newRow("folder") << dir_.path() << std::uint32_t{meFileUnreadable} << "Is a directory";
    QTest::newRow("random bytes") << junk_ << std::uint32_t{meUnsupportedFile} << "No media device plays the file";
  }
  void open_fails() {
    QFETCH(QString, file);
    QFETCH(std::uint32_t, code);
    QFETCH(QString, textPart);
    TPlaybinBackend player;
    const TMediaStatus s = player.Open(Request(file));
    QCOMPARE(s.Code, code);
    QVERIFY2(QString::fromStdString(s.Text).contains(textPart), s.Text.c_str());
    QVERIFY2(QString::fromStdString(s.Text).contains(file), s.Text.c_str());
    QVERIFY(!QString::fromStdString(s.Text).endsWith('.'));
  }
};

QTEST_GUILESS_MAIN(MediaPlaybinBackendTest)
#include "MediaPlaybinBackendTest.moc"
