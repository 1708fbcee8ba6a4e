// The real wave input device (TPulseWaveInput) on real PulseAudio servers: the
// suite's own (XDG_RUNTIME_DIR from CTest) and, where a test kills the
// server, a private one started here: the device check without a server, a
// tone heard at its bin, descriptors and threads freed, a server that dies.
// What every wave input device does, the scripted one too, is in
// WaveInputContractTest.cpp. Every wait is bounded.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <array>

#include "platform/PulseWaveInput.h"
#include "sampler/BufferAnalysis.h"
#include "tests/support/PulseTools.h"
#include "tests/support/WaveCapture.h"
#include "tests/support/WaveEventRecorder.h"

namespace {

constexpr TWaveFormat kFormat = tavro_test::kCaptureFormat;
using tavro_test::kBufferWaitMs;
using Buffer = tavro_test::CaptureBuffer;

using tavro_test::Analyse;

}  // namespace

class PulseWaveInputTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
    QVERIFY2(tempDir_.isValid(), "no temporary folder");
    tone_ = tempDir_.path() + "/a440.wav";
    QVERIFY2(tavro_test::MakeTone(tone_, 440.0, 20.0), "sox could not make the test tone");
  }

  void deviceCheck_fails_whenNoServer() {
    qputenv("PULSE_SERVER", "unix:/nonexistent/tavro/native");
    TPulseWaveInput device;
    QElapsedTimer t;
    t.start();
    const int result = device.DeviceCheck();
    const qint64 ms = t.elapsed();
    const std::string checkReason = device.LastError();
    TWaveHandle handle = 0;
    WaveEventRecorder window;
    const int open = device.Open(&handle, kFormat, &window);
    const std::string openReason = device.LastError();
    qunsetenv("PULSE_SERVER");
    QCOMPARE(result, kWaveErrBadDeviceId);
    QVERIFY2(!checkReason.empty(), "a failed check leaves its reason");
    QVERIFY2(!openReason.empty(), "a failed open leaves its reason");
    QVERIFY2(ms < TPulseWaveInput::kDeviceCheckTimeoutMs + 1000, "the check must take bounded time");
    QCOMPARE(open, kWaveErrBadDeviceId);
    QCOMPARE(handle, TWaveHandle(0));
    WaveEventRecorder::Spin(50);
    QVERIFY(window.seen.empty());
  }

  // The device fills the one buffer only while it is queued, 2048 samples a
  // time, and the tone played into the server is heard at its bin.
  void capture_hearsTone_andFillsOnlyWhileQueued() {
    tavro_test::Player player;
    QVERIFY2(player.Play(tone_), "paplay did not start");
    TPulseWaveInput device;
    WaveEventRecorder window;
    Buffer b;
    TWaveHandle h = 0;
    QCOMPARE(device.Open(&h, kFormat, &window), kWaveOk);
    QCOMPARE(device.PrepareHeader(h, &b.header), kWaveOk);
    QVERIFY(b.header.Flags & kWaveHdrPrepared);
    QCOMPARE(device.Start(h), kWaveOk);
    bool heard = false;
    for (int i = 1; i <= 15 && !heard; ++i) {
      QCOMPARE(device.AddBuffer(h, &b.header), kWaveOk);
      QVERIFY(b.header.Flags & kWaveHdrInQueue);
      QCOMPARE(device.UnprepareHeader(h, &b.header), kWaveErrStillPlaying);
      QVERIFY2(window.WaitFor(TWaveEvent::Data, i, kBufferWaitMs), "no buffer came back in time");
      const auto& seen = window.seen.back();
      QCOMPARE(seen.header, &b.header);
      QCOMPARE(seen.bytesRecorded, 2048u);
      QVERIFY(seen.flags & kWaveHdrDone);
      QVERIFY(!(seen.flags & kWaveHdrInQueue));
      const tavro::TAnalysis a = Analyse(b);
      heard = a.Loud && a.PeakBin == 81;  // 440 Hz: strongest bins 82, 81, 83
    }
    QVERIFY2(heard, "the 440 Hz tone was not heard at bin 81");

    // Nothing queued: input is dropped, no buffer comes back.
    const int before = window.Count(TWaveEvent::Data);
    WaveEventRecorder::Spin(700);
    QCOMPARE(window.Count(TWaveEvent::Data), before);

    QCOMPARE(device.Stop(h), kWaveOk);
    QCOMPARE(device.UnprepareHeader(h, &b.header), kWaveOk);
    QVERIFY(!(b.header.Flags & kWaveHdrPrepared));
    QCOMPARE(device.Close(h), kWaveOk);
    QVERIFY(window.WaitFor(TWaveEvent::Closed, 1, 1000));
  }

  // Open and close again and again: every pipeline is freed (its bus holds
  // two descriptors, the sound server connection another).
  void openClose_repeated_leavesNoDescriptorsOrThreads() {
    TPulseWaveInput device;
    WaveEventRecorder window;
    Buffer b;
    auto count = [](const char* dir) { return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(); };
    auto cycle = [&] {
      TWaveHandle h = 0;
      QCOMPARE(tavro_test::OpenAndStart(device, &window, b, h), kWaveOk);
      QCOMPARE(device.AddBuffer(h, &b.header), kWaveOk);
      QTest::qWait(30);
      device.Stop(h);
      device.Reset(h);
      QCOMPARE(device.Close(h), kWaveOk);
    };
    cycle();
    QTest::qWait(100);
    const auto files = count("/proc/self/fd");
    const auto threads = count("/proc/self/task");
    for (int i = 0; i < 10; ++i) cycle();
    QTest::qWait(100);
    QCOMPARE(count("/proc/self/fd"), files);
    QVERIFY(count("/proc/self/task") <= threads + 1);
    QCOMPARE(device.DeviceCheck(), kWaveOk);
    QCOMPARE(count("/proc/self/fd"), files);
  }

  // The server goes away during capture: a queued buffer comes back at once,
  // and from then on the hand-back fails. A new device works once the server
  // is back.
  void serverKilled_returnsBuffer_andAddBufferFails_thenReopenWorks() {
    tavro_test::PrivatePulse pulse;
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
    pulse.Select();
    TPulseWaveInput device;
    WaveEventRecorder window;
    Buffer b;
    TWaveHandle h = 0;
    QCOMPARE(device.DeviceCheck(), kWaveOk);
    QVERIFY2(tavro_test::RecordingWithBufferQueued(device, window, b, h), "no buffer from the private server");

    QVERIFY2(pulse.Kill(), "could not kill the private server");
    QVERIFY2(window.WaitFor(TWaveEvent::Data, 2, 5000), "the queued buffer did not come back after the server died");
    QVERIFY(!device.LastError().empty());
    QVERIFY(device.AddBuffer(h, &b.header) != kWaveOk);
    QVERIFY(device.Start(h) != kWaveOk);
    device.Stop(h);
    QCOMPARE(device.Reset(h), kWaveOk);
    QCOMPARE(device.Close(h), kWaveOk);
    QVERIFY(window.WaitFor(TWaveEvent::Closed, 1, 1000));

    // Server still gone: open fails at once.
    TWaveHandle h2 = 0;
    QCOMPARE(device.Open(&h2, kFormat, &window), kWaveErrBadDeviceId);

    // Server back: capture works again with the same device object.
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not restart");
    QCOMPARE(tavro_test::OpenAndStart(device, &window, b, h2), kWaveOk);
    QCOMPARE(device.AddBuffer(h2, &b.header), kWaveOk);
    QVERIFY2(window.WaitFor(TWaveEvent::Data, 3, kBufferWaitMs), "no buffer after the server came back");
    QCOMPARE(window.seen.back().bytesRecorded, 2048u);
    QCOMPARE(device.Close(h2), kWaveOk);
    pulse.Deselect();
  }

  // The server dies while the form holds the buffer (nothing queued): the
  // next hand-back fails.
  void serverKilled_whileNothingQueued_nextAddBufferFails() {
    tavro_test::PrivatePulse pulse;
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
    pulse.Select();
    TPulseWaveInput device;
    WaveEventRecorder window;
    Buffer b;
    TWaveHandle h = 0;
    QCOMPARE(tavro_test::OpenAndStart(device, &window, b, h), kWaveOk);
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveOk);
    QVERIFY(window.WaitFor(TWaveEvent::Data, 1, kBufferWaitMs));
    QVERIFY(pulse.Kill());
    QVERIFY2(tavro_test::WaitForError(device, 5000), "the lost server was not noticed");
    QVERIFY(device.AddBuffer(h, &b.header) != kWaveOk);
    QCOMPARE(window.Count(TWaveEvent::Data), 1);
    QCOMPARE(device.Close(h), kWaveOk);
    pulse.Deselect();
  }

 private:
  QTemporaryDir tempDir_;
  QString tone_;
};

QTEST_GUILESS_MAIN(PulseWaveInputTest)
#include "PulseWaveInputTest.moc"
