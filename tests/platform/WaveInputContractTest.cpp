// The contract of the wave input device (platform/WaveInput.h), one table
// of cases run against the real TPulseWaveInput on the suite's PulseAudio
// server and against ScriptedWaveInput, which the form tests use in its
// place: the format and parameter checks, Opened and the one open device,
// handles never reused, the codes for closed handles and for unprepared and
// twice-queued headers, a buffer coming back full, Stop keeping it queued,
// Reset and Close handing it back, and the Closed notification. What only
// the real device does (the device check without a server, hearing a tone,
// descriptors, a server that dies) is in PulseWaveInputTest.cpp.
#include <QTest>
#include <functional>
#include <memory>

#include "platform/PulseWaveInput.h"
#include "tests/support/ScriptedWaveInput.h"
#include "tests/support/WaveCapture.h"
#include "tests/support/WaveEventRecorder.h"

namespace {

using tavro_test::CaptureBuffer;
using tavro_test::kBufferWaitMs;
constexpr TWaveFormat kFormat = tavro_test::kCaptureFormat;

// One device under test.
struct Subject {
  std::unique_ptr<IWaveInput> device;
  // Input arrives: the real device hears the server by itself; the scripted
  // one fills the queued buffer when told (and, like the real one, drops
  // the input when nothing is queued or it is not recording).
  std::function<void()> feed;
};

Subject Make(const QString& name) {
  Subject s;
  if (name == "TPulseWaveInput") {
    s.device = std::make_unique<TPulseWaveInput>();
    s.feed = [] {};
  } else {
    auto scripted = std::make_unique<ScriptedWaveInput>();
    ScriptedWaveInput* raw = scripted.get();
    s.device = std::move(scripted);
    s.feed = [raw] { raw->Deliver(0x80); };
  }
  return s;
}

// A device under test with its window, a buffer and the handle, for the
// cases that work on one open device.
struct Session {
  Subject s;
  IWaveInput& device;
  WaveEventRecorder window;
  CaptureBuffer b;
  TWaveHandle h = 0;
  explicit Session(const QString& subject) : s(Make(subject)), device(*s.device) {}
  // The parts by name, for a structured binding in the case.
  struct Parts {
    IWaveInput& device;
    WaveEventRecorder& window;
    CaptureBuffer& b;
    TWaveHandle h;
    std::function<void()>& feed;
  };
  Parts Get() { return {device, window, b, h, s.feed}; }
  // Opens the device in the capture format and prepares b.
  int OpenPrepared() {
    if (int rc = device.Open(&h, kFormat, &window); rc != kWaveOk) return rc;
    return device.PrepareHeader(h, &b.header);
  }
};

void AddSubjects() {
  QTest::addColumn<QString>("subject");
  QTest::newRow("TPulseWaveInput") << "TPulseWaveInput";
  QTest::newRow("ScriptedWaveInput") << "ScriptedWaveInput";
}

}  // namespace

class WaveInputContractTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
  }

  void deviceCheck_succeeds_whenServerHasSource_data() { AddSubjects(); }
  void deviceCheck_succeeds_whenServerHasSource() {
    QFETCH(QString, subject);
    Subject s = Make(subject);
    QCOMPARE(s.device->DeviceCheck(), kWaveOk);
  }

  void open_fails_whenFormatIsNotTheCaptureFormat_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("field");
    for (const char* subject : {"TPulseWaveInput", "ScriptedWaveInput"}) {
      const QString name(subject);
      QTest::newRow(qPrintable(name + ": not PCM")) << name << 0;
      QTest::newRow(qPrintable(name + ": stereo")) << name << 1;
      QTest::newRow(qPrintable(name + ": 44100 Hz")) << name << 2;
      QTest::newRow(qPrintable(name + ": 16 bits")) << name << 3;
      QTest::newRow(qPrintable(name + ": block align 2")) << name << 4;
      QTest::newRow(qPrintable(name + ": 22050 bytes a second")) << name << 5;
    }
  }
  void open_fails_whenFormatIsNotTheCaptureFormat() {
    QFETCH(QString, subject);
    QFETCH(int, field);
    TWaveFormat f = kFormat;
    if (field == 0) f.FormatTag = 2;
    if (field == 1) f.Channels = 2;
    if (field == 2) f.SamplesPerSec = 44100;
    if (field == 3) f.BitsPerSample = 16;
    if (field == 4) f.BlockAlign = 2;
    if (field == 5) f.AvgBytesPerSec = 22050;
    Subject s = Make(subject);
    WaveEventRecorder window;
    TWaveHandle handle = 0;
    QCOMPARE(s.device->Open(&handle, f, &window), kWaveErrBadFormat);
    QCOMPARE(handle, TWaveHandle(0));
    WaveEventRecorder::Spin(50);
    QVERIFY(window.seen.empty());
  }

  void open_fails_withoutHandleOrWindow_data() { AddSubjects(); }
  void open_fails_withoutHandleOrWindow() {
    QFETCH(QString, subject);
    Subject s = Make(subject);
    WaveEventRecorder window;
    TWaveHandle handle = 0;
    QCOMPARE(s.device->Open(nullptr, kFormat, &window), kWaveErrInvalParam);
    QCOMPARE(s.device->Open(&handle, kFormat, nullptr), kWaveErrInvalParam);
    QCOMPARE(handle, TWaveHandle(0));
    WaveEventRecorder::Spin(50);
    QVERIFY(window.seen.empty());
  }

  void open_postsOpened_andSecondOpenFails_data() { AddSubjects(); }
  void open_postsOpened_andSecondOpenFails() {
    QFETCH(QString, subject);
    Subject s = Make(subject);
    IWaveInput& device = *s.device;
    WaveEventRecorder window;
    TWaveHandle h1 = 0, h2 = 0;
    QCOMPARE(device.Open(&h1, kFormat, &window), kWaveOk);
    QVERIFY(h1 != 0);
    QCOMPARE(device.Open(&h2, kFormat, &window), kWaveErrAllocated);
    QCOMPARE(h2, TWaveHandle(0));
    QVERIFY(window.WaitFor(TWaveEvent::Opened, 1, 1000));
    QCOMPARE(window.seen.front().handle, h1);
    QCOMPARE(device.Close(h1), kWaveOk);
    QVERIFY(window.WaitFor(TWaveEvent::Closed, 1, 1000));
    QCOMPARE(device.Open(&h2, kFormat, &window), kWaveOk);
    QVERIFY2(h2 != h1, "handles are never reused");
    QCOMPARE(device.Close(h2), kWaveOk);
    QCOMPARE(device.Close(h1), kWaveErrInvalHandle);
  }

  void operations_fail_onClosedOrUnknownHandle_data() { AddSubjects(); }
  void operations_fail_onClosedOrUnknownHandle() {
    QFETCH(QString, subject);
    Subject s = Make(subject);
    IWaveInput& device = *s.device;
    WaveEventRecorder window;
    CaptureBuffer b;
    TWaveHandle h = 0;
    QCOMPARE(device.Start(7), kWaveErrInvalHandle);
    QCOMPARE(device.Open(&h, kFormat, &window), kWaveOk);
    QCOMPARE(device.Start(h + 1), kWaveErrInvalHandle);
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveErrUnprepared);
    QCOMPARE(device.PrepareHeader(h, nullptr), kWaveErrInvalParam);
    QCOMPARE(device.PrepareHeader(h, &b.header), kWaveOk);
    QCOMPARE(device.Close(h), kWaveOk);
    QCOMPARE(device.Start(h), kWaveErrInvalHandle);
    QCOMPARE(device.PrepareHeader(h, &b.header), kWaveErrInvalHandle);
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveErrInvalHandle);
    QCOMPARE(device.UnprepareHeader(h, &b.header), kWaveErrInvalHandle);
    QCOMPARE(device.Stop(h), kWaveErrInvalHandle);
    QCOMPARE(device.Reset(h), kWaveErrInvalHandle);
    QCOMPARE(device.Close(h), kWaveErrInvalHandle);
  }

  // The header rules: prepared before it is queued, one queued at a time,
  // and while queued it is the device's (neither prepared nor unprepared).
  void headers_unpreparedOrQueuedTwice_areRefused_data() { AddSubjects(); }
  void headers_unpreparedOrQueuedTwice_areRefused() {
    QFETCH(QString, subject);
    Subject s = Make(subject);
    IWaveInput& device = *s.device;
    WaveEventRecorder window;
    CaptureBuffer b, other;
    TWaveHandle h = 0;
    QCOMPARE(device.Open(&h, kFormat, &window), kWaveOk);
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveErrUnprepared);
    QCOMPARE(b.header.Flags, 0u);
    TWaveHeader noData;
    noData.BufferLength = 2048;
    TWaveHeader noLength = b.header;
    noLength.BufferLength = 0;
    QCOMPARE(device.PrepareHeader(h, &noData), kWaveErrInvalParam);
    QCOMPARE(device.PrepareHeader(h, &noLength), kWaveErrInvalParam);
    QCOMPARE(device.AddBuffer(h, nullptr), kWaveErrInvalParam);
    QCOMPARE(device.UnprepareHeader(h, nullptr), kWaveErrInvalParam);

    QCOMPARE(device.PrepareHeader(h, &b.header), kWaveOk);
    QCOMPARE(b.header.Flags, kWaveHdrPrepared);
    QCOMPARE(device.PrepareHeader(h, &other.header), kWaveOk);
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveOk);
    QCOMPARE(b.header.Flags, kWaveHdrPrepared | kWaveHdrInQueue);
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveErrStillPlaying);
    QCOMPARE(device.AddBuffer(h, &other.header), kWaveErrStillPlaying);
    QCOMPARE(device.PrepareHeader(h, &b.header), kWaveErrStillPlaying);
    QCOMPARE(device.UnprepareHeader(h, &b.header), kWaveErrStillPlaying);
    QCOMPARE(b.header.Flags, kWaveHdrPrepared | kWaveHdrInQueue);
    QCOMPARE(device.UnprepareHeader(h, &other.header), kWaveOk);
    QCOMPARE(other.header.Flags, 0u);

    QCOMPARE(device.Reset(h), kWaveOk);
    QVERIFY(window.WaitFor(TWaveEvent::Data, 1, 1000));
    QCOMPARE(device.UnprepareHeader(h, &b.header), kWaveOk);
    QCOMPARE(b.header.Flags, kWaveHdrDone);
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveErrUnprepared);
    QCOMPARE(device.Close(h), kWaveOk);
  }

  // Recording, a queued header comes back full: 2048 bytes, done, no longer
  // queued, with a Data event naming the handle and the header. Queued
  // again, it starts empty.
  void start_fillsTheQueuedHeader_andItComesBackFull_data() { AddSubjects(); }
  void start_fillsTheQueuedHeader_andItComesBackFull() {
    QFETCH(QString, subject);
    Session t(subject);
    QCOMPARE(t.OpenPrepared(), kWaveOk);
    auto [device, window, b, h, feed] = t.Get();
    QCOMPARE(device.Start(h), kWaveOk);
    for (int i = 1; i <= 2; ++i) {
      QCOMPARE(device.AddBuffer(h, &b.header), kWaveOk);
      QCOMPARE(b.header.BytesRecorded, 0u);
      QVERIFY(!(b.header.Flags & kWaveHdrDone));
      feed();
      QVERIFY2(window.WaitFor(TWaveEvent::Data, i, kBufferWaitMs), "no buffer came back in time");
      const auto& seen = window.seen.back();
      QCOMPARE(seen.kind, TWaveEvent::Data);
      QCOMPARE(seen.handle, h);
      QCOMPARE(seen.header, &b.header);
      QCOMPARE(seen.bytesRecorded, 2048u);
      QCOMPARE(seen.flags, kWaveHdrPrepared | kWaveHdrDone);
    }
    QCOMPARE(device.Stop(h), kWaveOk);
    QCOMPARE(device.Close(h), kWaveOk);
  }

  // Stop keeps a queued header queued and drops the input; Reset hands it
  // back at once, and recording goes on after Reset.
  void stop_keepsTheHeaderQueued_resetHandsItBack_data() { AddSubjects(); }
  void stop_keepsTheHeaderQueued_resetHandsItBack() {
    QFETCH(QString, subject);
    Session t(subject);
    QCOMPARE(t.OpenPrepared(), kWaveOk);
    auto [device, window, b, h, feed] = t.Get();
    QCOMPARE(device.Start(h), kWaveOk);
    WaveEventRecorder::Spin(300);  // recording, nothing queued: the input is dropped
    QCOMPARE(device.Stop(h), kWaveOk);
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveOk);
    feed();
    WaveEventRecorder::Spin(400);
    QCOMPARE(window.Count(TWaveEvent::Data), 0);
    QVERIFY(b.header.Flags & kWaveHdrInQueue);
    QCOMPARE(device.UnprepareHeader(h, &b.header), kWaveErrStillPlaying);
    QCOMPARE(device.Reset(h), kWaveOk);
    QVERIFY(window.WaitFor(TWaveEvent::Data, 1, 1000));
    QCOMPARE(window.seen.back().bytesRecorded, 0u);

    QCOMPARE(device.Start(h), kWaveOk);
    QCOMPARE(device.Reset(h), kWaveOk);  // nothing queued: no event, still recording
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveOk);
    feed();
    QVERIFY2(window.WaitFor(TWaveEvent::Data, 2, kBufferWaitMs), "recording stopped at Reset");
    QCOMPARE(window.seen.back().bytesRecorded, 2048u);
    QCOMPARE(device.Close(h), kWaveOk);
  }

  // Reset hands a queued buffer back at once: one more Data event.
  void reset_returnsQueuedBuffer_atOnce_data() { AddSubjects(); }
  void reset_returnsQueuedBuffer_atOnce() {
    QFETCH(QString, subject);
    Session t(subject);
    QCOMPARE(t.OpenPrepared(), kWaveOk);
    auto [device, window, b, h, feed] = t.Get();
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveOk);
    // Not started: nothing arrives.
    feed();
    WaveEventRecorder::Spin(400);
    QCOMPARE(window.Count(TWaveEvent::Data), 0);
    QCOMPARE(device.Stop(h), kWaveOk);
    QCOMPARE(device.Reset(h), kWaveOk);
    QCOMPARE(device.Reset(h), kWaveOk);  // nothing queued any more: no second event
    QCOMPARE(device.Close(h), kWaveOk);
    QVERIFY(window.WaitFor(TWaveEvent::Closed, 1, 1000));
    QCOMPARE(window.Count(TWaveEvent::Data), 1);
    QCOMPARE(window.seen[1].kind, TWaveEvent::Data);  // Opened, Data, Closed in order
    QCOMPARE(window.seen[1].header, &b.header);
    QCOMPARE(window.seen[1].bytesRecorded, 0u);
    QVERIFY(window.seen[1].flags & kWaveHdrDone);
    QVERIFY(!(window.seen[1].flags & kWaveHdrInQueue));
    QCOMPARE(window.seen[2].kind, TWaveEvent::Closed);
  }

  // Close hands a still-queued buffer back before it closes, then posts
  // Closed with the handle, once; nothing follows.
  void close_returnsQueuedBuffer_thenNotifies_data() { AddSubjects(); }
  void close_returnsQueuedBuffer_thenNotifies() {
    QFETCH(QString, subject);
    Session t(subject);
    QCOMPARE(t.OpenPrepared(), kWaveOk);
    auto [device, window, b, h, feed] = t.Get();
    QCOMPARE(device.AddBuffer(h, &b.header), kWaveOk);
    QCOMPARE(device.Close(h), kWaveOk);
    QVERIFY(window.WaitFor(TWaveEvent::Closed, 1, 1000));
    QCOMPARE(window.Count(TWaveEvent::Data), 1);
    QCOMPARE(window.seen.size(), std::size_t{3});
    QCOMPARE(window.seen[1].kind, TWaveEvent::Data);
    QCOMPARE(window.seen[1].header, &b.header);
    QVERIFY(window.seen[1].flags & kWaveHdrDone);
    QVERIFY(!(window.seen[1].flags & kWaveHdrInQueue));
    QCOMPARE(window.seen[2].kind, TWaveEvent::Closed);
    QCOMPARE(window.seen[2].handle, h);
    QVERIFY(window.seen[2].header == nullptr);
    feed();
    WaveEventRecorder::Spin(300);
    QCOMPARE(window.seen.size(), std::size_t{3});
  }
};

QTEST_GUILESS_MAIN(WaveInputContractTest)
#include "WaveInputContractTest.moc"
