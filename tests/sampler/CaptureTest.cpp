// Wave capture on the scripted device: creation and destruction,
// the Sample button, the start and stop sequences, the open and close
// notifications, every failure row with its exact message, and what capture
// does after a failure (docs/decisions.md).
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "tests/support/CaptureFixture.h"

using tavro_test::CaptureFixture;
using Calls = std::vector<std::string>;

class CaptureTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(tavro_test::EnterDataFolder(), "the staged data folder <build>/share/tavro is missing"); }

  void formCreate_setsUpCapture_whenDeviceCheckPasses() {
    CaptureFixture f;
    QCOMPARE(f.device.calls, Calls{"DeviceCheck"});
    QVERIFY(f.dialogs.shown.empty());
    QVERIFY(f.form->WaveHdr != nullptr);
    QCOMPARE(f.form->WaveHdr, f.form->HdrMem.get());
    QVERIFY(f.form->WaveData != nullptr);
    QCOMPARE(f.form->WaveData, f.form->DataMem.get());
    QCOMPARE(f.form->BufferSize, 2048u);
    QCOMPARE(f.form->FFT1.SpectrumSize(), 2048);
    QCOMPARE(f.form->WaveIn, TWaveHandle(0));
    QVERIFY(!f.form->Recording);
    QCOMPARE(f.Caption(), QString("&Sample"));
    QCOMPARE(f.form->WaveHdr->Data, nullptr);  // zero-filled until the first open notification
    QVERIFY(f.form->ComboBox1->count() > 0);   // the chord list was loaded
  }

  void formCreate_showsNoDevices_andSkipsTheRest_whenDeviceCheckFails() {
    CaptureFixture f(kWaveErrBadDeviceId);
    QCOMPARE(f.Messages(), QStringList{tavro_test::kNoDevices});
    QCOMPARE(f.dialogs.shown[0].type, TMsgDlgType::mtError);
    QCOMPARE(f.form->WaveHdr, nullptr);
    QCOMPARE(f.form->WaveData, nullptr);
    QCOMPARE(f.form->BufferSize, 0u);
    QCOMPARE(f.form->FFT1.SpectrumSize(), 1024);
    QCOMPARE(f.form->ComboBox1->count(), 0);  // the chord list was not loaded
  }

  // Sample after a failed check shows the message and stays off.
  void sample_showsNoDevices_andStaysOff_afterFailedCheck() {
    CaptureFixture f(kWaveErrBadDeviceId);
    f.dialogs.shown.clear();
    f.form->SampleClick();
    f.Notify();
    QCOMPARE(f.Messages(), QStringList{tavro_test::kNoDevices});
    QVERIFY(!f.form->Recording);
    QCOMPARE(f.Caption(), QString("&Sample"));
    QCOMPARE(f.device.Count("Open"), 0);
  }

  void sampleClick_startsThenStops() {
    CaptureFixture f;
    f.form->SampleClick();
    QVERIFY(f.form->Recording);
    QCOMPARE(f.Caption(), QString("STOP"));
    QCOMPARE(f.device.calls, (Calls{"DeviceCheck", "Open", "Start"}));
    const TWaveFormat& w = f.device.lastFormat;
    QCOMPARE(w.FormatTag, kWaveFormatPcm);
    QCOMPARE(w.Channels, 1);
    QCOMPARE(w.SamplesPerSec, 11025u);
    QCOMPARE(w.AvgBytesPerSec, 11025u);
    QCOMPARE(w.BlockAlign, 1);
    QCOMPARE(w.BitsPerSample, 8);
    QCOMPARE(w.ExtraSize, 0);
    QCOMPARE(f.form->WaveIn, f.device.OpenHandle());
    // No input device choice given to the form: the server's default source.
    QCOMPARE(f.device.openedSources, std::vector<std::string>{""});

    // The buffer is queued only when the open notification is handled.
    QVERIFY(!f.device.HasQueued());
    f.Notify();
    QCOMPARE(f.device.calls, (Calls{"DeviceCheck", "Open", "Start", "PrepareHeader", "AddBuffer"}));
    QVERIFY(f.device.HasQueued());
    const TWaveHeader& h = *f.form->WaveHdr;
    QCOMPARE(h.Data, f.form->WaveData);
    QCOMPARE(h.BufferLength, 2048u);
    QCOMPARE(h.Loops, 1u);
    QCOMPARE(h.User, std::uintptr_t(0));

    const TWaveHandle handle = f.form->WaveIn;
    f.form->SampleClick();
    QVERIFY(!f.form->Recording);
    QCOMPARE(f.Caption(), QString("&Sample"));
    QCOMPARE(Calls(f.device.calls.end() - 3, f.device.calls.end()), (Calls{"Stop", "Reset", "Close"}));
    QCOMPARE(f.form->WaveIn, handle);  // keeps the closed handle
    QVERIFY(!f.device.IsOpen());
    f.Notify();
    QVERIFY(f.dialogs.shown.empty());
  }

  // Every failure row of capture (open and start failures included).
  void failure_showsExactMessage_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("recordingAfter");
    QTest::addColumn<QString>("captionAfter");
    QTest::addColumn<bool>("queuedAfter");
    QTest::newRow("open fails") << "open" << tavro_test::kOpenError << false << "&Sample" << false;
    QTest::newRow("start fails") << "start" << tavro_test::kStartError << false << "&Sample" << false;
    QTest::newRow("prepare fails") << "prepare" << tavro_test::kPrepareError << true << "STOP" << false;
    QTest::newRow("queueing fails at open") << "add" << tavro_test::kAddError << true << "STOP" << false;
  }
  void failure_showsExactMessage() {
    QFETCH(QString, failing);
    QFETCH(QString, message);
    QFETCH(bool, recordingAfter);
    QFETCH(QString, captionAfter);
    QFETCH(bool, queuedAfter);
    CaptureFixture f;
    if (failing == "open") f.device.openResult = kWaveErrBadDeviceId;
    if (failing == "start") f.device.startResult = kWaveErrError;
    if (failing == "prepare") f.device.prepareResult = kWaveErrError;
    if (failing == "add") f.device.addBufferResult = kWaveErrError;
    f.StartAndQueue();
    QCOMPARE(f.Messages(), QStringList{message});
    QCOMPARE(f.dialogs.shown[0].type, TMsgDlgType::mtError);
    QCOMPARE(f.form->Recording, recordingAfter);
    QCOMPARE(f.Caption(), captionAfter);
    QCOMPARE(f.device.HasQueued(), queuedAfter);
    if (failing == "start") {
      // The opened device was closed again: stop, reset, close.
      QVERIFY(!f.device.IsOpen());
      QCOMPARE(f.device.Count("Close"), 1);
    }
    if (failing == "open") QCOMPARE(f.device.Count("Start"), 0);
    // The next click returns to off (or starts afresh) without a further message.
    f.device.openResult = f.device.startResult = f.device.prepareResult = f.device.addBufferResult = kWaveOk;
    f.form->SampleClick();
    f.Notify();
    QCOMPARE(f.dialogs.shown.size(), size_t(1));
    QCOMPARE(f.form->Recording, !recordingAfter);
  }

  void closeNotification_unprepareFails_showsMessage_onlyWhileOn() {
    CaptureFixture f;
    f.StartAndQueue();
    f.device.unprepareResult = kWaveErrError;
    // A close notification while capture is on (the device closed by itself).
    QCoreApplication::postEvent(f.form.get(), new TWaveEvent(TWaveEvent::Closed, f.form->WaveIn, nullptr));
    f.Notify();
    QCOMPARE(f.Messages(), QStringList{tavro_test::kUnprepareError});
    QVERIFY(f.form->Recording);  // nothing else follows
    QCOMPARE(f.Caption(), QString("STOP"));

    // While off: the stop's own close notification fails silently.
    f.form->SampleClick();
    f.Notify();
    QCOMPARE(f.dialogs.shown.size(), size_t(1));
    QVERIFY(!f.form->Recording);
  }

  void openNotification_failuresWhileOff_showNothing() {
    CaptureFixture f;
    f.device.prepareResult = kWaveErrError;
    f.form->SampleClick();
    f.form->SampleClick();  // off again before the open notification is handled
    f.Notify();
    QVERIFY(f.dialogs.shown.empty());
    QVERIFY(!f.form->Recording);
  }

  // Stopping while the buffer is queued: the buffer comes back once more,
  // is analysed and shown, and its failed hand-back shows nothing.
  void stopWhileQueued_analysesOnceMore_andShowsNothing() {
    CaptureFixture f;
    f.StartAndQueue();
    f.form->NoteBox->setText("Note");
    f.form->Level = 99;
    f.form->SampleClick();
    QCOMPARE(f.form->NoteBox->text(), QString("Note"));  // not yet: the data notification is posted
    f.Notify();
    QCOMPARE(f.form->NoteBox->text(), QString(" "));  // the zero-filled buffer is quiet
    QCOMPARE(f.form->Level, 128u);                    // all-zero samples
    QVERIFY(f.dialogs.shown.empty());
    QCOMPARE(f.device.Count("AddBuffer"), 2);  // queued at open, failed hand-back after the stop
    QCOMPARE(f.device.Count("UnprepareHeader"), 1);
    QVERIFY(!f.form->Recording);
  }

  void repeatedStartStop_queuesAfreshEachTime_andShowsNothing() {
    CaptureFixture f;
    for (int i = 0; i < 25; ++i) {
      f.StartAndQueue();
      QVERIFY(f.form->Recording);
      QVERIFY(f.device.HasQueued());
      QCOMPARE(f.device.Count("PrepareHeader"), i + 1);
      QVERIFY(f.device.Deliver(128));
      f.Notify();
      QVERIFY(f.device.HasQueued());  // handed back
      f.form->SampleClick();
      f.Notify();
      QVERIFY(!f.form->Recording);
      QVERIFY(!f.device.IsOpen());
    }
    QVERIFY(f.dialogs.shown.empty());
    QCOMPARE(f.device.Count("Open"), 25);
    QCOMPARE(f.device.Count("Close"), 25);
  }

  // StartSampling itself first stops a running capture, then starts afresh.
  void startSampling_whileRecording_stopsFirst_andStartsAfresh() {
    CaptureFixture f;
    f.StartAndQueue();
    const TWaveHandle first = f.form->WaveIn;
    f.form->StartSampling();
    f.Notify();
    QVERIFY(f.form->Recording);
    QVERIFY(f.form->WaveIn != first);
    QVERIFY(f.device.HasQueued());
    QCOMPARE(f.Caption(), QString("STOP"));
    QVERIFY(f.dialogs.shown.empty());
  }

  void destruction_whileRecording_stopsDevice_andShowsNothing() {
    CaptureFixture f;
    f.StartAndQueue();
    QVERIFY(f.device.HasQueued());
    f.form.reset();
    QVERIFY(!f.device.HasQueued());
    QVERIFY(!f.device.IsOpen());
    QCOMPARE(Calls(f.device.calls.end() - 3, f.device.calls.end()), (Calls{"Stop", "Reset", "Close"}));
    QVERIFY(f.dialogs.shown.empty());
  }

  void destruction_whileOff_doesNotTouchTheDevice() {
    CaptureFixture f;
    f.form.reset();
    QCOMPARE(f.device.calls, Calls{"DeviceCheck"});
  }
};

QTEST_MAIN(CaptureTest)
#include "CaptureTest.moc"
