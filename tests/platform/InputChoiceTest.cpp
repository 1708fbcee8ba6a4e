// The input device choice and the settings file: the choice is remembered by
// the source's server name under Input/Device in $XDG_CONFIG_HOME/tavro/
// tavro.ini, read back by a new run, and Changed is emitted once per real
// change; the order of the Input Device list; which source a capture opens
// and when the user is told that the chosen one is missing.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "platform/InputChoice.h"
#include "platform/InputSources.h"
#include "platform/Settings.h"

namespace {

// A source as the live list gives it: name, description, monitor or not.
TInputSource Source(const char* name, const char* description, bool monitor) {
  TInputSource s;
  s.Name = name;
  s.Description = description;
  s.Monitor = monitor;
  return s;
}

}  // namespace

class InputChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    // Before the first QSettings: it reads the folder once.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }
  void init() { QFile::remove(IniPath()); }

  void choice_isSystemDefault_whenNothingRemembered() {
    TInputChoice choice;
    QCOMPARE(choice.SourceName(), QString());
  }

  // Names that would change a pipeline if they were ever pasted into one, or
  // an INI file if they were written raw, come back exactly.
  void choice_isRemembered_acrossRuns_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "alsa_input.usb-Focusrite_Scarlett_2i2-00.analog-stereo";
    QTest::newRow("pipeline syntax") << "x ! filesink location=/tmp/tavro-pwned";
    QTest::newRow("quotes and spaces") << "a \"quoted\" 'name' with spaces";
    QTest::newRow("ini syntax") << "[Input]\nDevice=other;#x";
  }
  void choice_isRemembered_acrossRuns() {
    QFETCH(QString, name);
    {
      TInputChoice choice;
      QSignalSpy changed(&choice, &TInputChoice::Changed);
      choice.SetSourceName(name);
      QCOMPARE(changed.count(), 1);
      QCOMPARE(changed[0][0].toString(), name);
      QCOMPARE(choice.SourceName(), name);
    }
    QVERIFY2(QFile::exists(IniPath()), qPrintable("no settings file at " + IniPath()));
    TInputChoice nextRun;
    QCOMPARE(nextRun.SourceName(), name);
    QCOMPARE(tavro_settings::Open()->value("Input/Device").toString(), name);
  }

  void setSameName_emitsNothing_andDefaultRemovesTheKey() {
    TInputChoice choice;
    choice.SetSourceName("tavro_mic");
    QSignalSpy changed(&choice, &TInputChoice::Changed);
    choice.SetSourceName("tavro_mic");
    QCOMPARE(changed.count(), 0);
    choice.SetSourceName(QString());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!tavro_settings::Open()->contains("Input/Device"));
    QCOMPARE(TInputChoice().SourceName(), QString());
  }

  // Another window's keys in the same file are left alone.
  void choice_keepsOtherKeys() {
    tavro_settings::Open()->setValue("Tuner/Reference", 442);
    TInputChoice().SetSourceName("tavro_mic");
    QCOMPARE(tavro_settings::Open()->value("Tuner/Reference").toInt(), 442);
  }

  // One choice through a sequence of server answers: the chosen source
  // while present, else the default with one warning per loss; a loss
  // already reported, a server without an answer and a new choice.
  void resolve_fallsBackToTheDefault_andWarnsOncePerLoss() {
    const QList<TInputSource> with{Source("usb", "USB Audio", false), Source("tavro_mic", "Mic", false)};
    const QList<TInputSource> without{Source("tavro_mic", "Mic", false)};
    const std::optional<QList<TInputSource>> noAnswer;
    TInputChoice choice;
    choice.SetSourceName("usb");
    const struct {
      const char* Step;
      std::function<void()> Before;
      std::optional<QList<TInputSource>> Present;
      QString Source;
      bool Warn;
    } steps[] = {
        {"present", [] {}, with, "usb", false},
        {"missing", [] {}, without, "", true},
        {"still missing", [] {}, without, "", false},
        {"no answer", [] {}, noAnswer, "", false},
        {"back", [] {}, with, "usb", false},
        {"missing again", [] {}, without, "", true},
        {"back once more", [] {}, with, "usb", false},
        {"lost and reported", [&] { choice.LossTold(); }, without, "", false},
        {"chosen anew", [&] { choice.SetSourceName("usb2"); }, without, "", true},
        {"default chosen", [&] { choice.SetSourceName(QString()); }, without, "", false},
    };
    for (const auto& step : steps) {
      step.Before();
      const TInputChoice::TResolved r = choice.Resolve(step.Present);
      QVERIFY2(r.Source == step.Source && r.Warn == step.Warn,
               qPrintable(QString("%1: '%2' warn %3").arg(step.Step, r.Source).arg(r.Warn)));
    }
    QCOMPARE(TInputChoice::GoneText(), QString("The chosen input device is not connected.  Using the system default."));
  }

  void sortForChoice_putsInputsFirst_monitorsLast() {
    QList<TInputSource> sources{Source("m2", "Monitor of Null Output", true),
                                Source("usb", "USB Audio", false),
                                Source("m1", "Monitor of Null Output", true),
                                Source("cam", "Webcam", false),
                                Source("builtin", "Built-in Audio", false)};
    SortForChoice(sources);
    QStringList names;
    for (const auto& s : sources) names << s.Name;
    QCOMPARE(names, (QStringList{"builtin", "usb", "cam", "m1", "m2"}));
  }

 private:
  QString IniPath() const { return config_.path() + "/tavro/tavro.ini"; }
  QTemporaryDir config_;
};

QTEST_GUILESS_MAIN(InputChoiceTest)
#include "InputChoiceTest.moc"
