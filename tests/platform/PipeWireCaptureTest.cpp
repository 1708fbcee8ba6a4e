// Capture on a real PipeWire server (tests/fixtures/pipewire.sh: pipewire,
// wireplumber and pipewire-pulse, headless, with the suite's sink and
// source), through its PulseAudio service, unchanged: the device check,
// the sampler's capture hearing a tone, the device list, a chosen source,
// and a chosen source removed during capture. Every wait is bounded.
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <array>

#include "platform/GstInputSources.h"
#include "platform/PulseWaveInput.h"
#include "sampler/BufferAnalysis.h"
#include "tests/support/PulseModules.h"
#include "tests/support/PulseTools.h"
#include "tests/support/ToneBin.h"
#include "tests/support/WaveCapture.h"
#include "tests/support/WaveEventRecorder.h"

namespace {

// The capture format shared with the other capture tests.
constexpr TWaveFormat kFormat = tavro_test::kCaptureFormat;
using tavro_test::kBufferWaitMs;
using Buffer = tavro_test::CaptureBuffer;

// Captures until a loud buffer peaks at bin (at most tries buffers).
bool Hears(TPulseWaveInput& device, WaveEventRecorder& window, int bin, int tries = 20) {
  Buffer b;
  TWaveHandle h = 0;
  // The && skips listening when opening fails; Stop, Reset and Close still run either way, so each
  // test leaves the device closed.
  const bool heard = tavro_test::OpenAndStart(device, &window, b, h) == kWaveOk && tavro_test::Hears(device, h, b, window, bin, tries);
  device.Stop(h);
  device.Reset(h);
  device.Close(h);
  return heard;
}

}  // namespace

class PipeWireCaptureTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY2(!runtime.isEmpty(), "run through CTest: it starts the PipeWire server");
    // Points this process, and the pactl it starts with the system environment, at the PipeWire
    // server's PulseAudio socket under the runtime directory rather than at whichever server the
    // environment names.
    qputenv("PULSE_SERVER", ("unix:" + runtime + "/pulse/native").toUtf8());
    QByteArray info;
    QVERIFY2(tavro_test::Run("pactl", {"info"}, 10000, QProcessEnvironment::systemEnvironment(), &info),
             "the PipeWire server's PulseAudio service does not answer");
    // A plain PulseAudio server would answer too; requiring this text in pactl's reply makes the
    // suite fail instead of testing the wrong server, and prints the reply when it does.
    QVERIFY2(info.contains("on PipeWire"), info.constData());
    QVERIFY(dir_.isValid());
    // Two tones at different pitches let a test tell which source it heard: 440 Hz through the
    // default sink, 196 Hz through the test's own sink.
    QVERIFY(tavro_test::MakeTone(dir_.path() + "/a440.wav", 440.0, 60.0));
    QVERIFY(tavro_test::MakeTone(dir_.path() + "/g196.wav", 196.0, 60.0));
  }

  void deviceCheck_andDefaultCapture_work() {
    TPulseWaveInput device;
    QCOMPARE(device.DeviceCheck(), kWaveOk);
    tavro_test::Player player;
    QVERIFY(player.Play(dir_.path() + "/a440.wav"));
    WaveEventRecorder window;
    QVERIFY2(Hears(device, window, tavro_test::ToneBin(440.0)), "the 440 Hz tone was not heard at bin 81 on PipeWire");
  }

  void deviceList_andAChosenSource_work() {
    // Loads a sink and its own source for this test only; leaving the scope removes them again.
    tavro_test::TestSource b("tavro_sink_b", "tavro_src_b", "Tavro Test B");
    QVERIFY(b.Loaded());
    tavro_test::Player player;
    QVERIFY(player.Play(dir_.path() + "/g196.wav", b.Sink()));
    TGstInputSources list;
    // The one-off Query and the device monitor's live list are separate paths, so the source must
    // show up in both; the monitor is polled every 10 ms for at most 5 s.
    const auto sources = list.Query(3000);
    QVERIFY(sources);
    QVERIFY(std::any_of(sources->begin(), sources->end(), [](auto& s) { return s.Name == "tavro_src_b" && s.Description == "Tavro Test B"; }));
    list.StartWatching();
    QDeadlineTimer deadline(5000);
    auto listed = [&] {
      const auto now = list.Sources();
      return std::any_of(now.begin(), now.end(), [](auto& s) { return s.Name == "tavro_src_b"; });
    };
    while (!listed() && !deadline.hasExpired()) QTest::qWait(10);
    QVERIFY2(listed(), "the device monitor did not list the source on PipeWire");
    list.StopWatching();

    TPulseWaveInput device;
    // Choosing the source before capture makes the open use tavro_src_b, which carries the 196 Hz
    // tone played into its sink.
    device.SelectSource("tavro_src_b");
    WaveEventRecorder window;
    QVERIFY2(Hears(device, window, tavro_test::ToneBin(196.0)), "the chosen source's 196 Hz tone was not heard on PipeWire");
  }

  void chosenSourceRemoved_duringCapture_losesTheDevice() {
    tavro_test::TestSource b("tavro_sink_b", "tavro_src_b", "Tavro Test B");
    QVERIFY(b.Loaded());
    TPulseWaveInput device;
    device.SelectSource("tavro_src_b");
    WaveEventRecorder window;
    Buffer buffer;
    TWaveHandle h = 0;
    // Capture must be running with a buffer queued before the source is pulled, so the loss
    // happens mid-capture.
    QVERIFY2(tavro_test::RecordingWithBufferQueued(device, window, buffer, h), "no buffer came back");
    QVERIFY(b.Unplug());
    QVERIFY2(tavro_test::WaitForError(device, 8000), "the removed source was not noticed on PipeWire");
    // After the loss the window still receives Data events, adding a buffer is refused, and Close
    // still succeeds.
    QVERIFY(window.WaitFor(TWaveEvent::Data, 2, 2000));
    QVERIFY(device.AddBuffer(h, &buffer.header) != kWaveOk);
    QCOMPARE(device.Close(h), kWaveOk);
  }

 private:
  QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(PipeWireCaptureTest)
#include "PipeWireCaptureTest.moc"
