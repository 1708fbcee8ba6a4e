// The Tuner window on its real capture (TPulsePreciseCapture, shared) and the suite's
// PulseAudio server: a tone 10 cents above A3 played into the server shows
// A3 and +10 +-1 cents; changing the reference A4 and the tuning changes the
// target and the cents; the capture runs only while the window shows; the
// settings come back in a new window (a restart), from the INI file in the
// XDG config folder. A server that dies while the window listens clears the
// reading, says why, and is listened to again when it is back. The chosen input source is followed: the default
// while it is missing (one warning), the chosen one when it is back, the
// default again when the choice is cleared. Every wait is bounded.
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/GstInputSources.h"
#include "platform/PulsePreciseCapture.h"
#include "platform/SharedCapture.h"
#include "platform/InputChoice.h"
#include "tests/support/PulseModules.h"
#include "tests/support/PulseTools.h"
#include "tests/support/Recorders.h"
#include "tuner/NoteNames.h"
#include "tuner/TunerDial.h"
#include "tuner/TunerWindow.h"

namespace {

template <typename Done>
bool WaitUntil(Done done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) QTest::qWait(10);
  return done();
}

QString TargetOf(const TTunerWindow& w) {
  const auto& r = w.Dial()->Readout();
  return r ? QString::fromStdString(tavro::NoteName(r->Target)) : QString("none");
}

}  // namespace

class TunerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
    QVERIFY(config_.isValid() && dir_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());  // before the first QSettings
    sharpA3_ = 220.0 * std::pow(2.0, 10.0 / 1200.0);
    tone_ = dir_.path() + "/a3sharp.wav";
    QVERIFY2(tavro_test::MakeTone(tone_, sharpA3_, 60.0, -6.0, 48000), "sox could not make the tone");
    d3_ = dir_.path() + "/d3.wav";
    QVERIFY2(tavro_test::MakeTone(d3_, 146.832, 60.0, -6.0, 48000), "sox could not make the tone");
  }

  void playedTone_showsNoteAndCents_andA4AndTuningChangeTheTarget() {
    TPulsePreciseCapture device;
    TSharedCapture capture(&device);
    RecordingHelp help;
    TTunerWindow window(&capture, &help);
    QCOMPARE(window.A4Box()->value(), 440.0);
    QCOMPARE(window.TuningBox()->currentText(), QString("Chromatic"));
    QCOMPARE(window.ZoneBox()->value(), 3.0);
    QVERIFY(!window.Capturing());
    tavro_test::Player player;
    QVERIFY2(player.Play(tone_), "paplay did not start");
    window.show();
    QVERIFY2(window.Capturing(), qPrintable(device.LastError()));

    // A3 + 10 cents, steady over half a second of readings.
    QVERIFY2(WaitUntil([&] { return window.Dial()->NoteText() == "A3"; }, 8000),
             qPrintable("the tuner shows '" + window.Dial()->NoteText() + "' " + window.StatusLabel()->text()));
    QTest::qWait(300);
    for (int i = 0; i < 10; ++i, QTest::qWait(50)) {
      const auto& r = window.Dial()->Readout();
      QVERIFY(r.has_value());
      QCOMPARE(QString::fromStdString(tavro::NoteName(r->Target)), QString("A3"));
      QVERIFY2(std::abs(r->Cents - 10.0) <= 1.0, qPrintable(QString::number(r->Cents)));
      QVERIFY(!r->InTune);
    }
    QVERIFY(window.Dial()->CentsText().startsWith("+10.") || window.Dial()->CentsText().startsWith("+9."));
    QVERIFY(window.Dial()->FrequencyText().startsWith("221."));

    // A4 = 442 Hz: A3 is 7.85 cents higher, so the tone is 2.15 cents sharp.
    window.A4Box()->setValue(442.0);
    QVERIFY(WaitUntil([&] { return std::abs(window.Dial()->Readout()->Cents - 2.15) <= 1.0; }, 2000));
    window.ZoneBox()->setValue(5.0);  // in tune within +-5
    QVERIFY(WaitUntil([&] { return window.Dial()->Readout() && window.Dial()->Readout()->InTune; }, 2000));
    window.A4Box()->setValue(440.0);

    // Tunings: in Standard E the tone lies 190 cents flat of B3 and 210
    // sharp of G3, far from every string, so it reads as itself; DADGAD's
    // fifth string is A3.
    const struct {
      const char* Tuning;
      const char* Target;
      std::optional<std::size_t> String;
      double Cents;
    } tunings[] = {{"Standard E", "A3", std::nullopt, 10.0}, {"DADGAD", "A3", 4, 10.0}};
    for (const auto& t : tunings) {
      window.TuningBox()->setCurrentText(t.Tuning);
      QVERIFY2(WaitUntil([&] { return TargetOf(window) == t.Target && window.Dial()->Readout()->String == t.String; },
                         2000),
               qPrintable(TargetOf(window)));
      const auto& r = window.Dial()->Readout();
      QCOMPARE(r->String, t.String);
      QVERIFY2(std::abs(r->Cents - t.Cents) <= 1.0, qPrintable(QString::number(r->Cents)));
    }

    // Hidden, the window closes its capture; shown again, it listens again.
    window.hide();
    QVERIFY(!window.Capturing());
    window.show();
    QVERIFY(window.Capturing());
    QVERIFY(WaitUntil([&] { return window.Dial()->NoteText() == "A3"; }, 8000));
    window.hide();
  }

  // The sound server dies while the window listens, with the input services
  // (each start asks the server first) and without: the reading is cleared,
  // the line gives the capture's own reason, and the window tries again
  // until a server runs on the same socket; the line clears by itself when
  // the note is heard again. A private server, so the suite's stays up.
  void serverKilled_saysWhy_clearsTheReading_andListensAgainWhenBack() {
    for (const bool withSources : {false, true}) {
      const QString row = withSources ? "with the input services" : "without them";
      tavro_test::PrivatePulse pulse;
      QVERIFY2(pulse.Start(), "the private PulseAudio server did not start");
      pulse.Select();
      tavro_test::Player player;
      QVERIFY(player.Play(tone_, "tavro_sink", pulse.Env()));
      TPulsePreciseCapture device;
    TSharedCapture capture(&device);
      TGstInputSources sources;
      TInputChoice choice;
      RecordingDialogs dialogs;
      TTunerWindow window(&capture, nullptr);
      if (withSources) capture.SetInput(&sources, &choice, &dialogs);
      window.show();
      QVERIFY2(WaitUntil([&] { return window.Dial()->NoteText() == "A3"; }, kSourceQueryMs + 8000),
               qPrintable(row + ": the tuner shows '" + window.Dial()->NoteText() + "' " + window.StatusLabel()->text()));
      QVERIFY(window.StatusLabel()->text().isEmpty());

      QVERIFY(pulse.Kill());
      QVERIFY2(WaitUntil([&] { return !window.StatusLabel()->text().isEmpty(); }, 5000),
               qPrintable(row + ": the lost server was not noticed"));
      const QString line = window.StatusLabel()->text();
      QVERIFY2(line.startsWith("No input: ") && line != "No input: the sound server does not answer",
               qPrintable(row + ": the line says '" + line + "'"));
      QVERIFY2(!window.Dial()->Readout().has_value(), qPrintable(row + ": a stale reading stays"));

      QVERIFY2(pulse.Start(), "the private PulseAudio server did not restart");
      QVERIFY(player.Play(tone_, "tavro_sink", pulse.Env()));
      QVERIFY2(WaitUntil([&] { return window.StatusLabel()->text().isEmpty() && window.Dial()->NoteText() == "A3"; },
                         3 * TTunerWindow::kRetryMs + kSourceQueryMs + 8000),
               qPrintable(row + ": after the restart '" + window.StatusLabel()->text() + "', '" +
                          window.Dial()->NoteText() + "'"));
      QVERIFY(window.Capturing());
      QVERIFY(dialogs.shown.empty());
      window.hide();
      QVERIFY(!window.Capturing());
      pulse.Deselect();
    }
  }

  // The chosen source, played D3, comes and goes while the window listens;
  // the default source hears A3. Each step: what happens, then the source
  // the capture has open, the note heard and the warnings shown so far. The
  // reading of the source left is cleared as the capture switches.
  void chosenSource_missingFallsBackWithOneWarning_andComesBack() {
    tavro_test::Player playDefault, playChosen;
    QVERIFY(playDefault.Play(tone_));
    TPulsePreciseCapture device;
    TSharedCapture capture(&device);
    TGstInputSources sources;
    TInputChoice choice;
    RecordingDialogs dialogs;
    TTunerWindow window(&capture, nullptr);
    capture.SetInput(&sources, &choice, &dialogs);
    std::unique_ptr<tavro_test::TestSource> chosen;
    auto plug = [&] {
      chosen.reset();  // its sink goes before one of the same name is made
      chosen = std::make_unique<tavro_test::TestSource>("tavro_tuner_sink", "tavro_tuner_src", "Tavro Tuner Test");
      QVERIFY(chosen->Loaded());
      QVERIFY(playChosen.Play(d3_, chosen->Sink()));
    };
    auto unplug = [&] {
      playChosen.Stop();
      QVERIFY(chosen->Unplug());
    };
    const int bound = 2 * (TTunerWindow::kRetryMs + kSourceQueryMs) + 8000;
    const struct {
      const char* Step;
      std::function<void()> Act;
      const char* Source;
      const char* Note;
      std::size_t Warnings;
    } steps[] = {
        {"chosen while missing", [&] { choice.SetSourceName("tavro_tuner_src"); window.show(); }, "", "A3", 1},
        {"plugged in", plug, "tavro_tuner_src", "D3", 1},
        {"unplugged", unplug, "", "A3", 2},
        {"back again", plug, "tavro_tuner_src", "D3", 2},
        {"choice cleared", [&] { choice.SetSourceName(QString()); }, "", "A3", 2},
    };
    QString previousNote;
    for (const auto& step : steps) {
      step.Act();
      // When the capture has the step's source open, the dial shows its
      // note or nothing, never the note of the source it left.
      QString noteAtSwitch;
      QVERIFY2(WaitUntil(
                   [&] {
                     if (!window.Capturing() || window.Source() != step.Source) return false;
                     noteAtSwitch = window.Dial()->NoteText();
                     return true;
                   },
                   bound),
               qPrintable(QString("%1: the capture has '%2' open; %3")
                              .arg(step.Step, window.Source(), window.StatusLabel()->text())));
      QVERIFY2(noteAtSwitch != previousNote, qPrintable(QString("%1: the dial still shows %2").arg(step.Step, noteAtSwitch)));
      previousNote = step.Note;
      QVERIFY2(WaitUntil([&] { return window.Dial()->NoteText() == step.Note; }, 8000),
               qPrintable(QString("%1: the tuner shows '%2'").arg(step.Step, window.Dial()->NoteText())));
      QCOMPARE(dialogs.shown.size(), step.Warnings);
      QVERIFY(window.StatusLabel()->text().isEmpty());
    }
    for (const auto& shown : dialogs.shown) {
      QCOMPARE(shown.text, TInputChoice::GoneText());
      QCOMPARE(shown.type, TMsgDlgType::mtWarning);
    }
    window.hide();
    QVERIFY(!window.Capturing());
  }

  // Written by the window above: a new window (as after a restart) reads
  // them back from $XDG_CONFIG_HOME/tavro/tavro.ini.
  void settings_surviveARestart() {
    {
      TTunerWindow window(nullptr, nullptr);
      window.A4Box()->setValue(431.7);
      window.TuningBox()->setCurrentText("Drop D");
      window.ZoneBox()->setValue(1.5);
      window.show();
      window.resize(520, 610);
      window.hide();
    }
    const QString file = config_.path() + "/tavro/tavro.ini";
    QVERIFY2(QFile::exists(file), qPrintable(file));
    QSettings ini(file, QSettings::IniFormat);
    QCOMPARE(ini.value("Tuner/A4Hz").toDouble(), 431.7);
    QCOMPARE(ini.value("Tuner/Tuning").toString(), QString("Drop D"));

    TTunerWindow again(nullptr, nullptr);
    QCOMPARE(again.A4Box()->value(), 431.7);
    QCOMPARE(again.TuningBox()->currentText(), QString("Drop D"));
    QCOMPARE(again.ZoneBox()->value(), 1.5);
    QCOMPARE(again.size(), QSize(520, 610));

    // Values out of range and an unknown tuning read as the defaults.
    ini.setValue("Tuner/A4Hz", 500.0);
    ini.setValue("Tuner/Tuning", "Banjo");
    ini.setValue("Tuner/InTuneCents", -2);
    ini.sync();
    TTunerWindow defaults(nullptr, nullptr);
    QCOMPARE(defaults.A4Box()->value(), 440.0);
    QCOMPARE(defaults.TuningBox()->currentText(), QString("Chromatic"));
    QCOMPARE(defaults.ZoneBox()->value(), 3.0);
  }

 private:
  QTemporaryDir config_;
  QTemporaryDir dir_;
  QString tone_, d3_;
  double sharpA3_ = 0.0;
};

QTEST_MAIN(TunerWindowTest)
#include "TunerWindowTest.moc"
