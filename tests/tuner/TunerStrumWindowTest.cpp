// The Tuner window's "All strings" mode on its real capture and the suite's
// PulseAudio server: a strum of Standard E with the B string 8 cents sharp
// and the A string 6 cents flat, played into the server, shows those two
// with their sign and cents and the other four in tune; the mode is kept in
// the settings and Chromatic offers no strum mode.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdint>

#include "platform/PulsePreciseCapture.h"
#include "platform/SharedCapture.h"
#include "synth/StiffStrings.h"
#include "tests/support/PulseTools.h"
#include "tests/support/WavWriter.h"
#include "tuner/NoteNames.h"
#include "tuner/StrumPanel.h"
#include "tuner/TunerWindow.h"

namespace {

// Standard E's targets at A4 440, lowest first, and the detuning of each.
constexpr int kStrings[] = {40, 45, 50, 55, 59, 64};
constexpr double kCents[] = {0.0, -6.0, 0.0, 0.0, +8.0, 0.0};

}  // namespace

class TunerStrumWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QTemporaryDir config_;
  QString strums_;

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
    QVERIFY(dir_.isValid() && config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());  // before the first QSettings
    // A down strum (20 ms between strings) every 4 s, five times.
    constexpr int kRate = 48000;
    std::vector<float> all;
    for (int strum = 0; strum < 5; ++strum) {
      std::vector<tavro::TStiffString> strings;
      for (int i = 0; i < 6; ++i) {
        tavro::TStiffString s;
        s.Hz = 440.0 * std::pow(2.0, (kStrings[i] - 69) / 12.0 + kCents[i] / 1200.0);
        s.StartSeconds = 0.05 + 0.02 * i;
        s.Level = 0.15;
        strings.push_back(s);
      }
      const std::vector<float> one = tavro::StrumStiffStrings(strings, kRate, 4.0, static_cast<std::uint32_t>(strum + 1));
      all.insert(all.end(), one.begin(), one.end());
    }
    strums_ = dir_.path() + "/strums.wav";
    QVERIFY(tavro_test::WriteWav(strums_, all, kRate));
  }

  void allStrings_showsEveryStringOfAPlayedStrum() {
    TPulsePreciseCapture device;
    TSharedCapture capture(&device);
    TTunerWindow window(&capture, nullptr);
    window.TuningBox()->setCurrentText("Standard E");
    window.ModeBox()->setCurrentIndex(1);
    QVERIFY(window.AllStrings());
    TStrumPanel* panel = window.StrumPanel();
    QCOMPARE(panel->Rows(), 6);
    QCOMPARE(panel->NoteText(0), QString("E4"));
    QCOMPARE(panel->NoteText(5), QString("E2"));
    tavro_test::Player player;
    QVERIFY2(player.Play(strums_), "paplay did not start");
    window.show();
    // The settled readings of a whole strum (all six heard, read on its
    // longest stretch), within three strums.
    QVERIFY2(QTest::qWaitFor([&] {
               const auto& r = panel->Reading();
               return r && r->Final &&
                      std::all_of(r->Strings.begin(), r->Strings.end(), [](const auto& s) { return s.Heard; });
             }, 14000),
             qPrintable("no strum read: " + window.StatusLabel()->text()));
    QString rows;
    for (int row = 0; row < 6; ++row) rows += panel->NoteText(row) + " " + panel->CentsText(row) + "; ";
    for (int row = 0; row < 6; ++row) {
      const double expected = kCents[5 - row];
      const double cents = panel->CentsText(row).toDouble();
      QVERIFY2(std::abs(cents - expected) <= 1.0,
               qPrintable(QString("string %1 shows %2 cents, played %3 (%4)").arg(row + 1).arg(panel->CentsText(row)).arg(expected).arg(rows)));
      const QString state = expected > 3 ? "sharp" : expected < -3 ? "flat" : "in tune";
      QCOMPARE(panel->StateText(row), state);
    }
    player.Stop();
    window.hide();
  }

  void mode_isKept_andChromaticHasNone() {
    {
      TTunerWindow window(nullptr, nullptr);
      window.TuningBox()->setCurrentText("Drop D");
      window.ModeBox()->setCurrentIndex(1);
    }
    TTunerWindow again(nullptr, nullptr);
    QCOMPARE(again.ModeBox()->currentIndex(), 1);
    QVERIFY(again.AllStrings());
    QCOMPARE(again.StrumPanel()->NoteText(5), QString("D2"));
    again.TuningBox()->setCurrentText("Chromatic");
    QVERIFY(!again.ModeBox()->isEnabled());
    QVERIFY(!again.AllStrings());
    again.TuningBox()->setCurrentText("Standard E");
    QVERIFY(again.AllStrings());
  }
};

QTEST_MAIN(TunerStrumWindowTest)
#include "TunerStrumWindowTest.moc"
