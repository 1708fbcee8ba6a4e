// The GStreamer playbin back end on real files the test makes: an AVI from
// gst-launch-1.0 (duration, one-frame steps, an error during a step as its
// answer, Previous at its end) and a WAV (no frames to step, Next to its
// end); a file name full of pipeline syntax is only ever a file name.
// Failed opens, playing to the end and pause are in the contract of every
// back end (MediaBackendContractTest.cpp).
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/gst/Init.h"
#include "player/backends/PlaybinBackend.h"
#include "tests/player/FailingVideoSink.h"
#include "tests/support/MediaFixtures.h"

using namespace media_test;

class MediaPlaybinBackendTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString avi_, wav_, oddName_;
  static TMediaOpenRequest Request(const QString& path) { return {QFile::encodeName(path).toStdString(), dtAutoSelect, false}; }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    avi_ = dir_.filePath("clip.avi");
    wav_ = dir_.filePath("tone.wav");
    oddName_ = dir_.filePath("a ! fakesink name=x \"quoted' ; rm -rf .avi");
    QString error = MakeAvi(avi_, 50);  // 2 s at 25 frames a second
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = MakeWav(wav_, 1.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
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

  // An error during a step (the video output fails on the stepped picture)
  // is the step's answer, with the pipeline's own text, not a time-out.
  void step_reportsAnErrorDuringTheStep() {
    std::string why;
    QVERIFY2(tavro::gst::Init(&why), why.c_str());
    QVERIFY(RegisterFailingVideoSink());
    TPlaybinBackend player("tavrofailingsink");
    const TMediaStatus opened = player.Open(Request(avi_));
    QVERIFY2(opened.Ok(), opened.Text.c_str());
    const TMediaStatus s = player.Step(1);
    QCOMPARE(s.Code, std::uint32_t{meDevice});
    QVERIFY2(QString::fromStdString(s.Text).startsWith("The media device failed on "), s.Text.c_str());
    QVERIFY2(QString::fromStdString(s.Text).endsWith(": The video output has gone"), s.Text.c_str());
    QCOMPARE(player.Mode().Code, std::uint32_t{meDevice});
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

  void playAvi_previousAtTheEnd_goesToTheStart() {
    TPlaybinBackend player;
    QVERIFY(player.Open(Request(avi_)).Ok());
    QVERIFY(player.Play().Ok());
    QTRY_COMPARE_WITH_TIMEOUT(player.Mode().Value, std::uint32_t{mpStopped}, 10000);
    QCOMPARE(player.Position().Value, 2000u);
    QVERIFY(player.Previous().Ok());
    QCOMPARE(player.Position().Value, 0u);
  }

  void openWav_hasNoFramesToStep() {
    TPlaybinBackend player;
    const TMediaStatus s = player.Open(Request(wav_));
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(player.Length().Value, 1000u);
    QVERIFY(!player.Capabilities().CanStep);
    QCOMPARE(player.Step(1).Code, std::uint32_t{meUnsupportedCommand});
  }

  void next_whilePaused_goesToTheEnd() {
    TPlaybinBackend player;
    QVERIFY(player.Open(Request(wav_)).Ok());
    QVERIFY(player.Play().Ok());
    QTRY_VERIFY_WITH_TIMEOUT(player.Position().Value > 100, 5000);
    QVERIFY(player.Pause().Ok());
    QVERIFY(player.Next().Ok());
    QCOMPARE(player.Position().Value, 1000u);
  }

  void fileNameWithPipelineSyntax_isOnlyAName() {
    TPlaybinBackend player;
    const TMediaStatus s = player.Open(Request(oddName_));
    QVERIFY2(s.Ok(), s.Text.c_str());
    QCOMPARE(player.Length().Value, 2000u);
  }
};

QTEST_GUILESS_MAIN(MediaPlaybinBackendTest)
#include "MediaPlaybinBackendTest.moc"
