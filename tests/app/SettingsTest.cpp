// The settings file under real conditions: two program instances on one
// file, each changing a different setting, keep both changes (the second
// instance is this test binary run again as "--second-instance", a process
// of its own); the Tuner's values are stored on their steps; an oversized
// file is set aside unread and the defaults are used; a folder where the
// file cannot be written is told once.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "app/Preferences.h"
#include "platform/InputChoice.h"
#include "platform/Settings.h"
#include "tests/support/FileSystemFixtures.h"
#include "tuner/TunerSettings.h"
#include "tuner/TunerWindow.h"

namespace {

constexpr const char* kSecondInstance = "--second-instance";

// The other instance: loads the settings, changes A4, the tuning and the
// input device, saves them as the Tuner window and Preferences do.
int SecondInstance(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TTunerSettings tuner = TTunerSettings::Load();
  tuner.A4Hz = 445.0;
  tuner.Tuning = QStringLiteral("Drop D");
  tuner.Save();
  TInputChoice().SetSourceName(QStringLiteral("tavro_src_b"));
  return 0;
}

QString FileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());  // before the first QSettings
    QCOMPARE(tavro_settings::Path(), config_.path() + "/tavro/tavro.ini");
  }
  void init() {
    QFile::remove(tavro_settings::Path());
    QFile::remove(tavro_settings::Path() + tavro_settings::kSetAsideSuffix);
    tavro_settings::Notices().TakePending();
  }

  // The first instance has read the file before the second one saves A4
  // 445, Drop D and a device; it then steps the zone, opens and closes its
  // Tuner and presses OK in its Preferences, which still shows "System
  // default". Every change made by either instance is in the file.
  void twoInstances_keepEachOthersChanges() {
    TInputChoice choice;
    TTunerWindow tuner(nullptr, nullptr);
    QProcess second;
    second.start(QCoreApplication::applicationFilePath(), {kSecondInstance});
    QVERIFY2(second.waitForFinished(20000) && second.exitCode() == 0, "the second instance did not finish");

    tuner.ZoneBox()->stepBy(1);
    tuner.show();
    tuner.hide();
    {
      TPreferences preferences(nullptr, choice.SourceName());
      QCOMPARE(preferences.InputDevice->currentText(), QString(TPreferences::kSystemDefault));
      choice.SetSourceName(preferences.ChosenSource());  // OK, as File > Preferences... stores it
    }

    QSettings ini(tavro_settings::Path(), QSettings::IniFormat);
    QCOMPARE(ini.value("Tuner/A4Hz").toString(), QString("445"));
    QCOMPARE(ini.value("Tuner/Tuning").toString(), QString("Drop D"));
    QCOMPARE(ini.value("Tuner/InTuneCents").toString(), QString("3.5"));
    QVERIFY(ini.contains("Tuner/Geometry"));
    QCOMPARE(ini.value("Input/Device").toString(), QString("tavro_src_b"));
  }

  // A4 stepped up 24 times is written as "442.4"; a zone between steps
  // reads as the nearest step, and noise in A4 as its step.
  void values_areStoredAndReadOnTheirSteps() {
    {
      TTunerWindow tuner(nullptr, nullptr);
      for (int i = 0; i < 24; ++i) tuner.A4Box()->stepBy(1);
      tuner.ZoneBox()->stepBy(-1);
    }
    const QString text = FileText(tavro_settings::Path());
    QVERIFY2(text.contains("A4Hz=442.4\n"), qPrintable(text));
    QVERIFY2(text.contains("InTuneCents=2.5\n"), qPrintable(text));
    {
      QSettings ini(tavro_settings::Path(), QSettings::IniFormat);
      ini.setValue("Tuner/A4Hz", "442.4000000000001");
      ini.setValue("Tuner/InTuneCents", "2.7");
    }
    TTunerWindow again(nullptr, nullptr);
    QCOMPARE(again.A4Box()->value(), 442.4);
    QCOMPARE(again.Settings().A4Hz, 442.4);
    QCOMPARE(again.ZoneBox()->value(), 2.5);
    QCOMPARE(again.Settings().InTuneCents, 2.5);
  }

  // A 2 MiB file is renamed beside itself unread, once, with a message; the
  // defaults are used and the next save starts a small file.
  void oversizedFile_isSetAside_andTheDefaultsAreUsed() {
    QVERIFY(QDir().mkpath(config_.path() + "/tavro"));
    QByteArray big = "[Tuner]\nA4Hz=445\n[Junk]\n";
    for (int i = 0; big.size() <= 2 * tavro_settings::kMostBytes; ++i) big += "k" + QByteArray::number(i) + "=xxxxxxxxxxxxxxxx\n";
    {
      QFile file(tavro_settings::Path());
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(big);
    }
    QSignalSpy problems(&tavro_settings::Notices(), &tavro_settings::TNotices::Problem);
    TTunerSettings tuner = TTunerSettings::Load();
    QCOMPARE(tuner.A4Hz, 440.0);
    QCOMPARE(TInputChoice().SourceName(), QString());
    QCOMPARE(problems.count(), 1);
    const QString aside = tavro_settings::Path() + tavro_settings::kSetAsideSuffix;
    QCOMPARE(problems[0][0].toString(), "The settings file " + tavro_settings::Path() +
                                            " is larger than 1 MiB and was set aside as " + aside +
                                            ".  Tavro uses the default settings.");
    QVERIFY(!QFile::exists(tavro_settings::Path()));
    QCOMPARE(QFileInfo(aside).size(), big.size());

    tuner.A4Hz = 441.0;
    tuner.Save();
    QCOMPARE(FileText(tavro_settings::Path()), QString("[Tuner]\nA4Hz=441\n"));
    QCOMPARE(problems.count(), 1);
  }

  // A config folder that takes no new file: the first failed save is told,
  // the following ones are not; after a save that works, a new failure is
  // told again. Nothing is lost from the instance's own memory.
  void lockedFolder_saveFailureIsToldOnce() {
    TTunerSettings tuner = TTunerSettings::Load();
    tuner.A4Hz = 441.0;
    tuner.Save();
    QSignalSpy problems(&tavro_settings::Notices(), &tavro_settings::TNotices::Problem);
    const QString told = "Tavro cannot save its settings in " + tavro_settings::Path() +
                         ".  Changes last until Tavro closes.";
    {
      tavro_test::LockedFolder locked((config_.path() + "/tavro").toStdString());
      if (!locked.Available()) QSKIP(locked.Why().c_str());
      tuner.A4Hz = 442.0;
      tuner.Save();
      tuner.Tuning = "Drop D";
      tuner.Save();
      TInputChoice().SetSourceName("tavro_src_c");
      QCOMPARE(problems.count(), 1);
      QCOMPARE(problems[0][0].toString(), told);
      locked.Unlock();
      tuner.InTuneCents = 5.0;
      tuner.Save();
    }
    QSettings ini(tavro_settings::Path(), QSettings::IniFormat);
    QCOMPARE(ini.value("Tuner/A4Hz").toString(), QString("442"));
    QCOMPARE(ini.value("Tuner/Tuning").toString(), QString("Drop D"));
    QCOMPARE(ini.value("Tuner/InTuneCents").toString(), QString("5"));
    {
      tavro_test::LockedFolder locked((config_.path() + "/tavro").toStdString());
      tuner.A4Hz = 443.0;
      tuner.Save();
    }
    QCOMPARE(problems.count(), 2);
  }

 private:
  QTemporaryDir config_;
};

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kSecondInstance) == 0) return SecondInstance(argc, argv);
  QApplication app(argc, argv);
  SettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "SettingsTest.moc"
