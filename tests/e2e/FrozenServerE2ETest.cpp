// End to end, a frozen sound server (its process stopped with SIGSTOP): a
// private PulseAudio server the test starts, owns and freezes by its own
// PID, never the suite's. STOP during sampling returns within a second and
// leaves capture off; Sample and a start-up on the frozen server keep the
// 3 s limit of the device check and say so; closing does not wait on the
// server; once the server runs again, a start finds it and Sample works.
// The Tuner window on a frozen server opens at once and stays responsive,
// says so in its own line within the server question's limit (no dialog),
// and hides and goes at once. A server frozen while the Tuner listens: the
// line says so within the silence bound, the reading is cleared, the window
// keeps answering and hides at once; once the server runs again the line
// clears by itself and the note comes back. Every wait is bounded. Runs in
// <build>/share/tavro.
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "app/MainUnit.h"
#include "platform/GstInputSources.h"
#include "platform/PulsePreciseCapture.h"
#include "platform/SharedCapture.h"
#include "platform/PulseWaveInput.h"
#include "platform/InputChoice.h"
#include "tests/support/FormsOnDevice.h"
#include "tests/support/PulseModules.h"
#include "tests/support/PulseTools.h"
#include "tests/support/Recorders.h"
#include "tuner/TunerDial.h"
#include "tuner/TunerWindow.h"

namespace {

constexpr const char* kNoDevices = "There are no wave devices on this PC.  Check hardware.";

template <typename Done>
bool WaitUntil(Done done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) QTest::qWait(10);
  return done();
}

// WaitUntil that also measures the longest turn of the event loop (ms).
template <typename Done>
bool WaitTurning(Done done, int timeoutMs, qint64& longestTurn) {
  QElapsedTimer turn;
  turn.start();
  return WaitUntil(
      [&] {
        longestTurn = std::max(longestTurn, turn.restart());
        return done();
      },
      timeoutMs);
}

// Counts the data notifications the form receives.
class DataCounter : public QObject {
 public:
  int data = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == TWaveEvent::EventType() && static_cast<TWaveEvent*>(e)->kind() == TWaveEvent::Data) ++data;
    return false;
  }
};

struct RealServicesForTest {
  TPulseWaveInput device;
  TGstInputSources sources;
  TInputChoice choice;
};

struct RealForm : RealServicesForTest, tavro_test::FormsOnDevice {
  DataCounter counter;
  RealForm() : FormsOnDevice(device, nullptr, &sources, &choice) {
    form->installEventFilter(&counter);
    form->show();
  }
};

}  // namespace

class FrozenServerE2ETest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    QVERIFY2(QDir::setCurrent(tavro_test::BinaryDir() + "/share/tavro"), "the staged data folder is missing");
  }

  void stopOnAFrozenServer_returnsWithinASecond_andStartUpKeepsTheCheckLimit() {
    tavro_test::PrivatePulse pulse;
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
    pulse.Select();
    auto f = std::make_unique<RealForm>();
    QVERIFY2(f->dialogs.shown.empty(), "the device check failed on the private server");
    QTest::mouseClick(f->form->Sample, Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return f->counter.data >= 2; }, 5000));
    {
      tavro_test::ServerFreeze freeze(pulse);
      QVERIFY2(freeze.Frozen(), "could not stop the private server");
      QTest::qWait(300);
      QElapsedTimer t;
      t.start();
      QTest::mouseClick(f->form->Sample, Qt::LeftButton);
      QVERIFY2(t.elapsed() < 1000, qPrintable(QString("STOP took %1 ms on a frozen server").arg(t.elapsed())));
      QCOMPARE(f->form->Sample->text(), QString("&Sample"));
      QVERIFY(!f->form->Recording);

      QTest::qWait(300);  // the stop's last notifications
      QVERIFY2(f->dialogs.shown.empty(), qPrintable(f->dialogs.shown.empty() ? "" : f->dialogs.shown[0].text));

      // Sample again while frozen: the open gives up at the same limit.
      t.restart();
      QTest::mouseClick(f->form->Sample, Qt::LeftButton);
      QVERIFY2(t.elapsed() < TPulseWaveInput::kDeviceCheckTimeoutMs + 1500,
               qPrintable(QString("Sample took %1 ms on a frozen server").arg(t.elapsed())));
      QVERIFY(!f->form->Recording);
      QCOMPARE(f->dialogs.shown.size(), size_t(1));
      QCOMPARE(f->dialogs.shown[0].text, QString("There was an error opening the wave device.  Check hardware."));

      // Closing the program and starting it again on the frozen server: the
      // check gives up at its limit and says there is no device.
      t.restart();
      f.reset();
      QVERIFY2(t.elapsed() < 1000, qPrintable(QString("closing took %1 ms on a frozen server").arg(t.elapsed())));
      t.restart();
      RealForm second;
      QVERIFY2(t.elapsed() < TPulseWaveInput::kDeviceCheckTimeoutMs + 1500,
               qPrintable(QString("start-up took %1 ms on a frozen server").arg(t.elapsed())));
      QCOMPARE(second.dialogs.shown.size(), size_t(1));
      QCOMPARE(second.dialogs.shown[0].text, QString(kNoDevices));
    }
    // The server runs again: a new start finds it and Sample works.
    RealForm third;
    QVERIFY2(third.dialogs.shown.empty(), "the device check failed after the server ran again");
    QTest::mouseClick(third.form->Sample, Qt::LeftButton);
    QVERIFY(third.form->Recording);
    QVERIFY2(WaitUntil([&] { return third.counter.data >= 2; }, 8000), "no input after the server ran again");
    QTest::mouseClick(third.form->Sample, Qt::LeftButton);
    QVERIFY(third.device.TeardownsDone(10000));
    QVERIFY2(third.dialogs.shown.empty(), qPrintable(third.dialogs.shown.empty() ? "" : third.dialogs.shown[0].text));
    pulse.Deselect();
  }

  void tunerOnAFrozenServer_opensResponsive_saysSoInItsWindow_andClosesAtOnce() {
    tavro_test::PrivatePulse pulse;
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
    pulse.Select();
    TPulsePreciseCapture device;
    TSharedCapture capture(&device);
    TGstInputSources sources;
    TInputChoice choice;
    RecordingDialogs dialogs;
    auto window = std::make_unique<TTunerWindow>(&capture, nullptr);
    capture.SetInput(&sources, &choice, &dialogs);
    window->show();
    QVERIFY2(WaitUntil([&] { return window->Capturing(); }, 5000), qPrintable(window->StatusLabel()->text()));
    const QString noAnswer = "No input: the sound server does not answer";
    {
      tavro_test::ServerFreeze freeze(pulse);
      QVERIFY2(freeze.Frozen(), "could not stop the private server");
      QTest::qWait(300);
      // Hidden while it listens to the frozen server: at once.
      QElapsedTimer t;
      t.start();
      window->hide();
      QVERIFY2(t.elapsed() < 1000, qPrintable(QString("hiding took %1 ms on a frozen server").arg(t.elapsed())));
      QVERIFY(!window->Capturing());

      // Shown again: at once; the event loop keeps turning while the server
      // is asked, and the window's line says why there is no input.
      t.restart();
      window->show();
      QVERIFY2(t.elapsed() < 1000, qPrintable(QString("showing took %1 ms on a frozen server").arg(t.elapsed())));
      QElapsedTimer turn;
      turn.start();
      qint64 longestTurn = 0;
      const bool said = WaitUntil(
          [&] {
            longestTurn = std::max(longestTurn, turn.restart());
            return window->StatusLabel()->text() == noAnswer;
          },
          kSourceQueryMs + 1500);
      QVERIFY2(said, qPrintable("the line says '" + window->StatusLabel()->text() + "'"));
      QVERIFY2(longestTurn < 500, qPrintable(QString("the window did not answer for %1 ms").arg(longestTurn)));
      QVERIFY(!window->Capturing());
      // It asks again, and again says so in its line, without a dialog.
      QTest::qWait(TTunerWindow::kRetryMs + 500);
      QCOMPARE(window->StatusLabel()->text(), noAnswer);
      QVERIFY(dialogs.shown.empty());

      t.restart();
      window.reset();
      QVERIFY2(t.elapsed() < 1000, qPrintable(QString("closing took %1 ms on a frozen server").arg(t.elapsed())));
    }
    // The server runs again: a new window listens.
    TTunerWindow again(&capture, nullptr);
    capture.SetInput(&sources, &choice, &dialogs);
    again.show();
    QVERIFY2(WaitUntil([&] { return again.Capturing(); }, kSourceQueryMs + 5000),
             qPrintable("after the server ran again: '" + again.StatusLabel()->text() + "'"));
    QVERIFY(again.StatusLabel()->text().isEmpty());
    again.hide();
    QVERIFY(dialogs.shown.empty());
    pulse.Deselect();
  }

  void tunerFrozenWhileListening_saysSoAndClearsTheReading_andRecovers() {
    tavro_test::PrivatePulse pulse;
    QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
    pulse.Select();
    QTemporaryDir dir;
    const QString tone = dir.path() + "/a3.wav";
    QVERIFY2(tavro_test::MakeTone(tone, 220.0, 60.0, -6.0, 48000), "sox could not make the tone");
    tavro_test::Player player;
    QVERIFY(player.Play(tone, "tavro_sink", pulse.Env()));
    TPulsePreciseCapture device;
    TSharedCapture capture(&device);
    TGstInputSources sources;
    TInputChoice choice;
    RecordingDialogs dialogs;
    auto window = std::make_unique<TTunerWindow>(&capture, nullptr);
    capture.SetInput(&sources, &choice, &dialogs);
    window->show();
    auto note = [&] { return window->Dial()->NoteText(); };
    const QString noAnswer = "No input: the sound server does not answer";
    QVERIFY2(WaitUntil([&] { return note() == "A3"; }, 8000), qPrintable("the tuner shows '" + note() + "'"));
    {
      tavro_test::ServerFreeze freeze(pulse);
      QVERIFY2(freeze.Frozen(), "could not stop the private server");
      qint64 longestTurn = 0;
      QVERIFY2(WaitTurning([&] { return window->StatusLabel()->text() == noAnswer; },
                           TTunerWindow::kSilenceMs + 1500, longestTurn),
               qPrintable("the line says '" + window->StatusLabel()->text() + "'"));
      QVERIFY(!window->Dial()->Readout().has_value());
      // Through a restart that asks the frozen server and gives up: the
      // line and the empty reading stay, the window keeps answering.
      QVERIFY(!WaitTurning([&] { return window->StatusLabel()->text() != noAnswer || window->Dial()->Readout(); },
                           kSourceQueryMs + TTunerWindow::kRetryMs + 500, longestTurn));
      QVERIFY2(longestTurn < 500, qPrintable(QString("the window did not answer for %1 ms").arg(longestTurn)));
      QVERIFY2(!window->Capturing(), "the stalled capture was not closed");
      QVERIFY(dialogs.shown.empty());
    }
    // Running again: the next restart finds the server, the line clears by
    // itself and the note comes back.
    const int bound = kSourceQueryMs + TTunerWindow::kRetryMs + 8000;
    QVERIFY2(WaitUntil([&] { return window->StatusLabel()->text().isEmpty() && note() == "A3"; }, bound),
             qPrintable("after the server ran again: '" + window->StatusLabel()->text() + "', '" + note() + "'"));

    // Frozen again, then hidden while the line shows: at once.
    {
      tavro_test::ServerFreeze freeze(pulse);
      QVERIFY2(freeze.Frozen(), "could not stop the private server");
      // The line is only the moment to hide at; its bound allows for a
      // machine under load (the first freeze checks the watch's own bound).
      QVERIFY2(WaitUntil([&] { return window->StatusLabel()->text() == noAnswer; }, TTunerWindow::kFirstBlockMs + 3000),
               qPrintable("the line says '" + window->StatusLabel()->text() + "'"));
      QElapsedTimer t;
      t.start();
      window->hide();
      QVERIFY2(t.elapsed() < 1000, qPrintable(QString("hiding took %1 ms on a frozen server").arg(t.elapsed())));
      QVERIFY(!window->Capturing());
      t.restart();
      window.reset();
      QVERIFY2(t.elapsed() < 1000, qPrintable(QString("closing took %1 ms on a frozen server").arg(t.elapsed())));
    }
    QVERIFY(dialogs.shown.empty());
    pulse.Deselect();
  }

 private:
  QTemporaryDir config_;
};

QTEST_MAIN(FrozenServerE2ETest)
#include "FrozenServerE2ETest.moc"
