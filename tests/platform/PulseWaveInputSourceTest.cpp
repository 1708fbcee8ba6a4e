// The real wave input device (TPulseWaveInput) and its sources, on real
// PulseAudio servers: the suite's, with two sources of the test's own, each
// fed its own tone; a source that is removed during capture; a source name
// with pipeline syntax; a private server without sources; and a private
// server frozen with SIGSTOP, which must never hold a caller up beyond its
// bound. Every wait is bounded.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <array>

#include "platform/PulseWaveInput.h"
#include "sampler/BufferAnalysis.h"
#include "tests/support/PulseModules.h"
#include "tests/support/PulseTools.h"
#include "tests/support/ToneBin.h"
#include "tests/support/WaveCapture.h"
#include "tests/support/WaveEventRecorder.h"

namespace {

constexpr TWaveFormat kFormat = tavro_test::kCaptureFormat;
using tavro_test::kBufferWaitMs;
using Buffer = tavro_test::CaptureBuffer;


using tavro_test::Hears;

}  // namespace

class PulseWaveInputSourceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
    QVERIFY(dir_.isValid());
    QVERIFY2(tavro_test::MakeTone(dir_.path() + "/a.wav", 440.0, 60.0), "sox could not make a tone");
    QVERIFY2(tavro_test::MakeTone(dir_.path() + "/b.wav", 196.0, 60.0), "sox could not make a tone");
  }

  // Two sources, each fed its own tone: the selected one is what is heard,
  // and the selection holds for every later Open until it changes.
  void selectSource_capturesThatSource() {
    tavro_test::TestSource a("tavro_sink_a", "tavro_src_a", "Tavro Test A");
    tavro_test::TestSource b("tavro_sink_b", "tavro_src_b", "Tavro Test B");
    QVERIFY2(a.Loaded() && b.Loaded(), "pactl could not load the test sources");
    tavro_test::Player playA, playB;
    QVERIFY(playA.Play(dir_.path() + "/a.wav", a.Sink()));
    QVERIFY(playB.Play(dir_.path() + "/b.wav", b.Sink()));
    const int binA = tavro_test::ToneBin(440.0), binB = tavro_test::ToneBin(196.0);
    QVERIFY(binA != binB);

    TPulseWaveInput device;
    WaveEventRecorder window;
    Buffer buffer;
    for (const auto& [source, bin] : {std::pair{b.Source(), binB}, std::pair{a.Source(), binA}, std::pair{b.Source(), binB}}) {
      device.SelectSource(source.toStdString());
      TWaveHandle h = 0;
      QCOMPARE(tavro_test::OpenAndStart(device, &window, buffer, h), kWaveOk);
      QVERIFY2(Hears(device, h, buffer, window, bin), qPrintable("no tone at bin " + QString::number(bin) + " from " + source));
      device.Stop(h);
      device.Reset(h);
      QCOMPARE(device.Close(h), kWaveOk);
    }
    QVERIFY(device.TeardownsDone(5000));
  }

  // The chosen source is removed during capture: the server moves the
  // stream to another source, and the device is lost as if the server had
  // gone: the queued buffer comes back at once and the hand-back fails.
  void chosenSourceRemoved_duringCapture_losesTheDevice() {
    tavro_test::TestSource a("tavro_sink_a", "tavro_src_a", "Tavro Test A");
    QVERIFY(a.Loaded());
    TPulseWaveInput device;
    WaveEventRecorder window;
    Buffer buffer;
    device.SelectSource(a.Source().toStdString());
    TWaveHandle h = 0;
    QVERIFY2(tavro_test::RecordingWithBufferQueued(device, window, buffer, h), "no buffer came back");
    QVERIFY(a.Unplug());
    QVERIFY2(window.WaitFor(TWaveEvent::Data, 2, 5000), "the queued buffer did not come back");
    QVERIFY2(tavro_test::WaitForError(device, 5000), "the removed source was not noticed");
    QVERIFY(device.AddBuffer(h, &buffer.header) != kWaveOk);
    QCOMPARE(device.Close(h), kWaveOk);
  }

  // A name that would be pipeline text if it were ever parsed goes in as
  // pulsesrc's `device` property: no file sink appears, the capture just
  // fails to find that source.
  void sourceName_withPipelineSyntax_isOnlyAName() {
    const QString trap = dir_.path() + "/pwned";
    TPulseWaveInput device;
    WaveEventRecorder window;
    Buffer buffer;
    device.SelectSource(("tavro_none\" ! filesink location=" + trap + " name='x y'").toStdString());
    TWaveHandle h = 0;
    QCOMPARE(device.Open(&h, kFormat, &window), kWaveOk);
    QCOMPARE(device.PrepareHeader(h, &buffer.header), kWaveOk);
    device.Start(h);
    device.AddBuffer(h, &buffer.header);
    QVERIFY2(tavro_test::WaitForError(device, 5000), "capture from a source the server lacks did not fail");
    QVERIFY(device.AddBuffer(h, &buffer.header) != kWaveOk);
    QCOMPARE(device.Close(h), kWaveOk);
    QVERIFY(device.TeardownsDone(5000));
    QVERIFY2(!QFile::exists(trap), "the name was parsed as pipeline text");
  }

  // The device check asks the server for its sources: a server with none
  // fails it at once, as does no server; no input needs to flow.
  void deviceCheck_failsOnAServerWithoutSources() {
    tavro_test::PrivatePulse pulse;
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
    QVERIFY(tavro_test::Run("pactl", {"unload-module", "module-remap-source"}, 10000, pulse.Env()));
    QVERIFY(tavro_test::Run("pactl", {"unload-module", "module-null-sink"}, 10000, pulse.Env()));
    pulse.Select();
    TPulseWaveInput device;
    QCOMPARE(device.DeviceCheck(), kWaveErrBadDeviceId);
    pulse.Deselect();
  }

  // A frozen server (SIGSTOP): stopping and closing a running capture
  // returns within a second, the device check gives up at its limit, an
  // open fails within the same limit, and the blocked pipeline is torn down
  // once the server runs again.
  void frozenServer_stopReturnsAtOnce_andChecksKeepTheirLimit() {
    tavro_test::PrivatePulse pulse;
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
    pulse.Select();
    TPulseWaveInput device;
    WaveEventRecorder window;
    Buffer buffer;
    TWaveHandle h = 0;
    QCOMPARE(device.DeviceCheck(), kWaveOk);
    QVERIFY2(tavro_test::RecordingWithBufferQueued(device, window, buffer, h), "no buffer came back");
    {
      tavro_test::ServerFreeze freeze(pulse);
      QVERIFY2(freeze.Frozen(), "could not stop the private server");
      QTest::qWait(300);
      QElapsedTimer t;
      t.start();
      device.Stop(h);
      device.Reset(h);
      QCOMPARE(device.Close(h), kWaveOk);
      QVERIFY2(t.elapsed() < 1000, qPrintable(QString("the stop took %1 ms").arg(t.elapsed())));
      QVERIFY(window.WaitFor(TWaveEvent::Closed, 1, 1000));
      QCOMPARE(window.Count(TWaveEvent::Data), 2);

      t.restart();
      QCOMPARE(device.DeviceCheck(), kWaveErrBadDeviceId);
      QVERIFY2(t.elapsed() < TPulseWaveInput::kDeviceCheckTimeoutMs + 1000,
               qPrintable(QString("the device check took %1 ms").arg(t.elapsed())));
      t.restart();
      TWaveHandle h2 = 0;
      QCOMPARE(device.Open(&h2, kFormat, &window), kWaveErrBadDeviceId);
      QVERIFY2(t.elapsed() < TPulseWaveInput::kDeviceCheckTimeoutMs + 1000,
               qPrintable(QString("the open took %1 ms").arg(t.elapsed())));
    }
    QVERIFY2(device.TeardownsDone(40000), "the stopped pipeline was not torn down after the server ran again");
    TWaveHandle h3 = 0;
    QCOMPARE(device.Open(&h3, kFormat, &window), kWaveOk);
    QCOMPARE(device.Close(h3), kWaveOk);
    pulse.Deselect();
  }

 private:
  QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(PulseWaveInputSourceTest)
#include "PulseWaveInputSourceTest.moc"
