// End to end: the real control form on the real wave input (TPulseWaveInput)
// and a real PulseAudio server. A 440 Hz tone played into the server's sink
// is what the form hears: the note box must show the note table's note for
// it, the level must move, the list must grow while writing, and the chart
// must hold a buffer's trace while shown. Then fifty start-stop cycles
// without a leak or a stray message, 600 fast clicks on Sample, a missing
// note table warned about once
// per capture run, and a private server killed during capture. Every wait is bounded. Runs in <build>/share/tavro (the staged
// data), as the program does.
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/MainUnit.h"
#include "chords/FretUnit.h"
#include "platform/Chart.h"
#include "platform/Gauge.h"
#include "platform/PulseWaveInput.h"
#include "base/TextReader.h"
#include "sampler/AudUnit.h"
#include "sampler/NoteTable.h"
#include "sampler/NoteText.h"
#include "tests/support/FormsOnDevice.h"
#include "tests/support/PulseTools.h"

namespace {

constexpr const char* kAddError = "There was an error adding a wave buffer.  Check hardware.";

// Counts the data notifications the form receives.
class DataCounter : public QObject {
 public:
  int data = 0;
  int closed = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == TWaveEvent::EventType()) {
      const auto kind = static_cast<TWaveEvent*>(e)->kind();
      data += kind == TWaveEvent::Data ? 1 : 0;
      closed += kind == TWaveEvent::Closed ? 1 : 0;
    }
    return false;
  }
};

// Handles events until done() or timeoutMs; true when done() came true.
template <typename Done>
bool WaitUntil(Done done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) QTest::qWait(10);
  return done();
}

int CountEntries(const QString& dir) { return static_cast<int>(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); }

// The real wave device, made before the forms that use it.
struct RealDevice {
  TPulseWaveInput device;
};

// The real form with its side windows, the real wave device, recorded dialogs.
struct RealForm : RealDevice, tavro_test::FormsOnDevice {
  DataCounter counter;
  RealForm() : FormsOnDevice(device) {
    form->installEventFilter(&counter);
    form->show();
  }
  void ClickSample() { QTest::mouseClick(form->Sample, Qt::LeftButton); }
  bool WaitForData(int count, int timeoutMs = 5000) {
    return WaitUntil([&] { return counter.data >= count; }, timeoutMs);
  }
};

}  // namespace

class CaptureE2ETest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
    QVERIFY2(QDir::setCurrent(tavro_test::BinaryDir() + "/share/tavro"), "the staged data folder is missing");
    QVERIFY(dir_.isValid());
    tone_ = dir_.path() + "/a440.wav";
    QVERIFY2(tavro_test::MakeTone(tone_, 440.0, 60.0), "sox could not make the tone");
    // The note the table gives for 440 Hz: the analysis puts PeakBin at 81
    // (strongest bins 82, 81, 83), and the live sampler looks it up.
    std::optional<tavro::TTextReader> table = tavro::TTextReader::Open("Notes.dat");
    QVERIFY2(table, "Notes.dat is not staged");
    const tavro::TNoteLookup found = tavro::LookupNote(*table, 81);
    QVERIFY(found.Row);
    expectedNote_ = QString::fromStdString(tavro::NoteText(*found.Row));
    QCOMPARE(expectedNote_, QString("A4"));
  }

  // Back to the staged data folder after a test that left it.
  void cleanup() { QVERIFY(QDir::setCurrent(tavro_test::BinaryDir() + "/share/tavro")); }

  void sampling_showsTheNote_level_log_andChart_ofAPlayedTone() {
    RealForm f;
    QVERIFY2(f.dialogs.shown.empty(), "the device check failed on the suite's server");
    QVERIFY(f.form->WaveHdr != nullptr);
    tavro_test::Player player;
    QVERIFY2(player.Play(tone_), "paplay did not start");

    f.form->ShowInput1Click();  // View > Show Input
    f.form->Fretboard1Click();  // View > Fretboard
    QTest::mouseClick(f.form->WriteB, Qt::LeftButton);
    QVERIFY(f.form->Writing);
    f.ClickSample();
    QCOMPARE(f.form->Sample->text(), QString("STOP"));
    QVERIFY(f.form->Recording);

    QVERIFY2(WaitUntil([&] { return f.form->NoteBox->text() == expectedNote_; }, 8000),
             qPrintable("the note box shows '" + f.form->NoteBox->text() + "'"));
    QVERIFY(f.form->Level > 10);
    QCOMPARE(f.form->Gauge1->Progress(), int(f.form->Level));
    QCOMPARE(f.form->PeakBin, 81);
    const TChart* chart = f.audioInput->InputGraph;
    QCOMPARE(chart->DisplayList().size(), size_t(2049));

    // The list grows while writing, about five lines a second.
    const int lines = f.form->Memo1->document()->lineCount();
    const int data = f.counter.data;
    QVERIFY(f.WaitForData(data + 5, 5000));
    QVERIFY(f.form->Memo1->document()->lineCount() >= lines + 4);
    QVERIFY(f.form->Memo1->toPlainText().endsWith("A  4 5 99 99 99 99 99"));

    f.ClickSample();
    QCOMPARE(f.form->Sample->text(), QString("&Sample"));
    QVERIFY(!f.form->Recording);
    QVERIFY(WaitUntil([&] { return f.counter.closed >= 1; }, 2000));
    QVERIFY(f.dialogs.shown.empty());
  }

  // Fifty start-stop cycles: no stray message, and no threads, files or
  // memory left behind (LeakSanitizer checks the heap at exit in the
  // sanitizer build).
  void fiftyStartStopCycles_leaveNothingBehind() {
    RealForm f;
    QVERIFY(f.dialogs.shown.empty());
    // One cycle first, so that one-time set-up (plugins, connections) is done.
    f.ClickSample();
    QVERIFY(f.WaitForData(1));
    f.ClickSample();
    QVERIFY(WaitUntil([&] { return f.counter.closed >= 1; }, 2000));
    QTest::qWait(100);
    const int threads = CountEntries("/proc/self/task");
    const int files = CountEntries("/proc/self/fd");
    for (int i = 0; i < 50; ++i) {
      const int data = f.counter.data;
      f.ClickSample();
      QVERIFY2(f.form->Recording, qPrintable(QString("cycle %1 did not start").arg(i)));
      if (i % 5 == 0) QVERIFY2(f.WaitForData(data + 1), qPrintable(QString("no data in cycle %1").arg(i)));
      else QTest::qWait(20);
      f.ClickSample();
      QVERIFY(!f.form->Recording);
      QVERIFY(WaitUntil([&] { return f.counter.closed >= i + 2; }, 2000));
    }
    QTest::qWait(200);
    QVERIFY2(f.dialogs.shown.empty(), qPrintable(f.dialogs.shown.empty() ? "" : f.dialogs.shown[0].text));
    QCOMPARE(f.form->Sample->text(), QString("&Sample"));
    QVERIFY2(CountEntries("/proc/self/task") <= threads + 1,
             qPrintable(QString("threads %1 -> %2").arg(threads).arg(CountEntries("/proc/self/task"))));
    QVERIFY2(CountEntries("/proc/self/fd") <= files + 1,
             qPrintable(QString("files %1 -> %2").arg(files).arg(CountEntries("/proc/self/fd"))));
  }

  // 600 fast clicks on Sample, none waiting for data: capture ends off (an
  // even number of clicks) with every device closed, no message is shown,
  // and sampling works right after.
  void sixHundredFastClicks_endOff_withoutAMessage_andSamplingWorksAfter() {
    RealForm f;
    QVERIFY2(f.dialogs.shown.empty(), "the device check failed on the suite's server");
    for (int i = 0; i < 600; ++i) {
      f.ClickSample();
      QCoreApplication::processEvents();
    }
    QVERIFY(!f.form->Recording);
    QCOMPARE(f.form->Sample->text(), QString("&Sample"));
    QVERIFY2(WaitUntil([&] { return f.counter.closed >= 300; }, 20000),
             qPrintable(QString("%1 of 300 devices closed").arg(f.counter.closed)));
    QTest::qWait(200);
    QVERIFY2(f.dialogs.shown.empty(), qPrintable(f.dialogs.shown.empty() ? "" : f.dialogs.shown[0].text));
    tavro_test::Player player;
    QVERIFY2(player.Play(tone_), "paplay did not start");
    f.ClickSample();
    QVERIFY2(WaitUntil([&] { return f.form->NoteBox->text() == expectedNote_; }, 8000),
             qPrintable("the note box shows '" + f.form->NoteBox->text() + "'"));
    f.ClickSample();
    QVERIFY(WaitUntil([&] { return f.counter.closed >= 301; }, 2000));
  }

  // "Notes.dat" missing while a held tone is sampled from the real server:
  // one warning for the capture run, then a blank note box while buffers
  // keep coming; the next Sample warns once more.
  void missingNoteTable_warnsOncePerRun_whileBuffersKeepComing() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    RealForm f;
    QVERIFY2(f.dialogs.shown.empty(), "the device check failed on the suite's server");
    tavro_test::Player player;
    QVERIFY2(player.Play(tone_), "paplay did not start");
    QVERIFY(QDir::setCurrent(empty.path()));
    const QString warning = "The file notes.dat not found.  Note sampling not available";
    f.ClickSample();
    QVERIFY2(WaitUntil([&] { return !f.dialogs.shown.empty(); }, 8000), "no loud buffer came");
    const int data = f.counter.data;
    QVERIFY(f.WaitForData(data + 6, 5000));
    QCOMPARE(f.dialogs.shown.size(), size_t(1));
    QCOMPARE(f.dialogs.shown[0].text, warning);
    QCOMPARE(f.dialogs.shown[0].type, TMsgDlgType::mtWarning);
    QCOMPARE(f.form->NoteBox->text(), QString(" "));
    QVERIFY(f.form->Recording);
    f.ClickSample();
    QVERIFY(WaitUntil([&] { return f.counter.closed >= 1; }, 2000));

    f.ClickSample();
    QVERIFY2(WaitUntil([&] { return f.dialogs.shown.size() >= 2; }, 8000), "the next run did not warn");
    QVERIFY(f.WaitForData(f.counter.data + 4, 5000));
    QCOMPARE(f.dialogs.shown.size(), size_t(2));
    QCOMPARE(f.dialogs.shown[1].text, warning);
    f.ClickSample();
    QVERIFY(WaitUntil([&] { return f.counter.closed >= 2; }, 2000));
  }

  // The sound server goes away during capture: the form shows the hand-back
  // error, reads "&Sample" and is off; once the server is back, Sample works
  // again without a restart. A private server, so the suite's stays up.
  void serverKilledDuringCapture_stopsWithMessage_andSampleWorksAgainWhenBack() {
    tavro_test::PrivatePulse pulse;
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
    pulse.Select();
    RealForm f;
    QVERIFY2(f.dialogs.shown.empty(), "the device check failed on the private server");
    f.ClickSample();
    QVERIFY(f.WaitForData(1));
    QVERIFY(pulse.Kill());
    QVERIFY2(WaitUntil([&] { return !f.dialogs.shown.empty(); }, 5000), "the lost server was not noticed");
    QCOMPARE(f.dialogs.shown.size(), size_t(1));
    QCOMPARE(f.dialogs.shown[0].text, QString(kAddError));
    QCOMPARE(f.dialogs.shown[0].type, TMsgDlgType::mtError);
    QCOMPARE(f.form->Sample->text(), QString("&Sample"));
    QVERIFY(!f.form->Recording);

    // While the server is away, Sample says the device cannot be opened.
    f.ClickSample();
    QCOMPARE(f.dialogs.shown.size(), size_t(2));
    QCOMPARE(f.dialogs.shown[1].text, QString("There was an error opening the wave device.  Check hardware."));
    QVERIFY(!f.form->Recording);
    QCOMPARE(f.form->Sample->text(), QString("&Sample"));

    // Back: capture works again in the same program.
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not restart");
    tavro_test::Player player;
    QVERIFY(player.Play(tone_, "tavro_sink", pulse.Env()));
    const int data = f.counter.data;
    f.ClickSample();
    QVERIFY(f.form->Recording);
    QVERIFY(f.WaitForData(data + 3));
    QVERIFY2(WaitUntil([&] { return f.form->NoteBox->text() == expectedNote_; }, 8000),
             qPrintable("the note box shows '" + f.form->NoteBox->text() + "'"));
    f.ClickSample();
    QVERIFY(WaitUntil([&] { return f.counter.closed >= 2; }, 2000));
    QCOMPARE(f.dialogs.shown.size(), size_t(2));
    player.Stop();
    f.form.reset();
    pulse.Deselect();
  }

 private:
  QTemporaryDir dir_;
  QString tone_;
  QString expectedNote_;
};

QTEST_MAIN(CaptureE2ETest)
#include "CaptureE2ETest.moc"
