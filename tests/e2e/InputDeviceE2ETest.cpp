// End to end, the input device choice: the real control form on the real
// wave input, the real device list and the real settings file, on the
// suite's PulseAudio server with two sources of the test's own, each fed its
// own tone. The Preferences dialog lists both; choosing B while sampling
// makes the note box name B's note, and A's after switching back, with no
// message and the list kept; the choice survives a restart; removing the
// chosen source during capture gives the one error, and Sample then works on
// the default; a chosen source that is gone at start gives one warning; a
// source whose name has quotes, spaces and pipeline syntax is listed and
// captured as it is. Every wait is bounded. Runs in <build>/share/tavro.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/MainUnit.h"
#include "app/Preferences.h"
#include "base/TextReader.h"
#include "platform/GstInputSources.h"
#include "platform/PulseWaveInput.h"
#include "platform/InputChoice.h"
#include "sampler/NoteTable.h"
#include "sampler/NoteText.h"
#include "tests/support/FormsOnDevice.h"
#include "tests/support/PulseModules.h"
#include "tests/support/PulseTools.h"
#include "tests/support/ToneBin.h"

namespace {

constexpr const char* kAddError = "There was an error adding a wave buffer.  Check hardware.";
constexpr const char* kInputGone = "The chosen input device is not connected.  Using the system default.";
constexpr double kToneA = 440.0, kToneB = 196.0, kToneDefault = 330.0;

template <typename Done>
bool WaitUntil(Done done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) QTest::qWait(10);
  return done();
}

// The note the sampler shows for a clean tone: its bin through the same
// analysis, looked up in the staged note table.
QString NoteFor(double frequency) {
  const int bin = tavro_test::ToneBin(frequency);
  std::optional<tavro::TTextReader> table = tavro::TTextReader::Open("Notes.dat");
  if (!table) return {};
  const tavro::TNoteLookup found = tavro::LookupNote(*table, bin);
  return found.Row ? QString::fromStdString(tavro::NoteText(*found.Row)) : QString();
}

QStringList Texts(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// The real device and services, made before the forms that use them.
struct RealServicesForTest {
  TPulseWaveInput device;
  TGstInputSources sources;
  TInputChoice choice;
};

struct RealForm : RealServicesForTest, tavro_test::FormsOnDevice {
  RealForm() : FormsOnDevice(device, nullptr, &sources, &choice) { form->show(); }
  void ClickSample() { QTest::mouseClick(form->Sample, Qt::LeftButton); }
  bool Shows(const QString& note, int timeoutMs = 10000) {
    return WaitUntil([&] { return form->NoteBox->text() == note; }, timeoutMs);
  }
  QStringList Messages() const {
    QStringList texts;
    for (const auto& m : dialogs.shown) texts << m.text;
    return texts;
  }

  // File > Preferences...: once the dialog's list satisfies ready, act runs
  // on it (inside its modal loop). False when that did not happen in 10 s
  // (the dialog is then cancelled).
  bool WithPreferences(const std::function<bool(TPreferences*)>& ready, const std::function<void(TPreferences*)>& act) {
    bool done = false;
    QDeadlineTimer deadline(10000);
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<TPreferences*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (ready(dialog)) {
        done = true;
        poll.stop();
        act(dialog);
      } else if (deadline.hasExpired()) {
        poll.stop();
        dialog->reject();
      }
    });
    poll.start();
    form->Preferences1->trigger();
    return done;
  }
  // Chooses the entry whose text is text, through the dialog, and OK.
  bool Choose(const QString& text) {
    return WithPreferences([&](TPreferences* d) { return d->InputDevice->findText(text) >= 0; },
                           [&](TPreferences* d) {
                             d->InputDevice->setCurrentIndex(d->InputDevice->findText(text));
                             d->Buttons->button(QDialogButtonBox::Ok)->click();
                           });
  }
};

}  // namespace

class InputDeviceE2ETest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty(), "run through CTest: it starts the suite's PulseAudio server");
    QVERIFY(config_.isValid() && dir_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());  // before the first QSettings
    QVERIFY2(QDir::setCurrent(tavro_test::BinaryDir() + "/share/tavro"), "the staged data folder is missing");
    for (const auto& [name, hz] : {std::pair{"a", kToneA}, std::pair{"b", kToneB}, std::pair{"default", kToneDefault}})
      QVERIFY2(tavro_test::MakeTone(dir_.path() + "/" + name + ".wav", hz, 90.0), "sox could not make a tone");
    noteA_ = NoteFor(kToneA);
    noteB_ = NoteFor(kToneB);
    noteDefault_ = NoteFor(kToneDefault);
    QVERIFY(!noteA_.isEmpty() && !noteB_.isEmpty() && !noteDefault_.isEmpty());
    QVERIFY(noteA_ != noteB_ && noteB_ != noteDefault_ && noteA_ != noteDefault_);
  }
  void init() {
    QFile::remove(config_.path() + "/tavro/tavro.ini");
    a_ = std::make_unique<tavro_test::TestSource>("tavro_sink_a", "tavro_src_a", "Tavro Test A");
    b_ = std::make_unique<tavro_test::TestSource>("tavro_sink_b", "tavro_src_b", "Tavro Test B");
    QVERIFY2(a_->Loaded() && b_->Loaded(), "pactl could not load the test sources");
    QVERIFY(playA_.Play(dir_.path() + "/a.wav", a_->Sink()));
    QVERIFY(playB_.Play(dir_.path() + "/b.wav", b_->Sink()));
    QVERIFY(playDefault_.Play(dir_.path() + "/default.wav", "tavro_sink"));
  }
  void cleanup() {
    playA_.Stop();
    playB_.Stop();
    playDefault_.Stop();
    a_.reset();
    b_.reset();
  }

  void preferences_listsBoth_andChoosingSwitchesTheRunningCapture() {
    RealForm f;
    QVERIFY2(f.dialogs.shown.empty(), qPrintable(f.Messages().join('|')));
    // The dialog: System default first, both test sources, monitors last and marked.
    QStringList listed;
    QVERIFY2(f.WithPreferences(
                 [&](TPreferences* d) {
                   listed = Texts(d->InputDevice);
                   return listed.contains("Tavro Test A") && listed.contains("Tavro Test B");
                 },
                 [](TPreferences* d) { d->reject(); }),
             qPrintable("the dialog listed " + listed.join(" | ")));
    QCOMPARE(listed.front(), QString("System default"));
    const auto firstMonitor = std::find_if(listed.begin(), listed.end(), [](const QString& t) { return t.endsWith("(monitor)"); });
    QVERIFY(firstMonitor != listed.end());
    QVERIFY(std::all_of(firstMonitor, listed.end(), [](const QString& t) { return t.endsWith("(monitor)"); }));
    QCOMPARE(f.choice.SourceName(), QString());  // Cancel keeps the choice
    // The two test sinks' monitors share a readable name; their server names tell them apart.
    QVERIFY(listed.contains("Monitor of Null Output [tavro_sink_a.monitor] (monitor)"));
    QVERIFY(listed.contains("Monitor of Null Output [tavro_sink_b.monitor] (monitor)"));

    // Sampling on the default, writing the list.
    QTest::mouseClick(f.form->WriteB, Qt::LeftButton);
    f.ClickSample();
    QVERIFY2(f.Shows(noteDefault_), qPrintable("the default source gave '" + f.form->NoteBox->text() + "'"));
    QVERIFY(f.Choose("Tavro Test B"));
    QCOMPARE(f.choice.SourceName(), QString("tavro_src_b"));
    QVERIFY(f.form->Recording);
    QCOMPARE(f.form->Sample->text(), QString("STOP"));
    QVERIFY2(f.Shows(noteB_), qPrintable("after choosing B the note box shows '" + f.form->NoteBox->text() + "'"));
    QVERIFY(f.Choose("Tavro Test A"));
    QVERIFY2(f.Shows(noteA_), qPrintable("after choosing A the note box shows '" + f.form->NoteBox->text() + "'"));
    // Nothing lost on the way: still writing, the list holds all three notes.
    QVERIFY(f.form->Writing);
    const QString log = f.form->Memo1->toPlainText();
    QVERIFY(log.startsWith("Sampled Notes"));
    for (const QString& note : {noteDefault_, noteB_, noteA_}) {
      const QString letter = note.left(note.size() - 1);
      QVERIFY2(log.contains(QRegularExpression("\\n" + QRegularExpression::escape(letter.leftJustified(2, ' ')) + " ?" + note.right(1))),
               qPrintable("the list lost " + note));
    }
    f.ClickSample();
    QVERIFY2(f.dialogs.shown.empty(), qPrintable(f.Messages().join('|')));
  }

  void choice_survivesARestart() {
    {
      RealForm f;
      QVERIFY(f.Choose("Tavro Test B"));
    }
    QFile ini(config_.path() + "/tavro/tavro.ini");
    QVERIFY2(ini.open(QIODevice::ReadOnly), "no settings file");
    QVERIFY(ini.readAll().contains("Device=tavro_src_b"));
    RealForm next;
    QCOMPARE(next.choice.SourceName(), QString("tavro_src_b"));
    QVERIFY(next.dialogs.shown.empty());
    next.ClickSample();
    QVERIFY2(next.Shows(noteB_), qPrintable("after a restart the note box shows '" + next.form->NoteBox->text() + "'"));
    next.ClickSample();
    QVERIFY(next.dialogs.shown.empty());
  }

  void chosenSourceRemoved_duringCapture_givesOneError_andSampleWorksOnTheDefault() {
    RealForm f;
    f.choice.SetSourceName("tavro_src_a");
    f.ClickSample();
    QVERIFY(f.Shows(noteA_));
    QVERIFY(a_->Unplug());
    QVERIFY2(WaitUntil([&] { return !f.dialogs.shown.empty(); }, 8000), "the removed source was not noticed");
    QCOMPARE(f.Messages(), QStringList{kAddError});
    QVERIFY(!f.form->Recording);
    QCOMPARE(f.form->Sample->text(), QString("&Sample"));
    f.ClickSample();
    QVERIFY(f.form->Recording);
    QVERIFY2(f.Shows(noteDefault_), qPrintable("on the default the note box shows '" + f.form->NoteBox->text() + "'"));
    f.ClickSample();
    QCOMPARE(f.Messages(), QStringList{kAddError});  // the one error, nothing more
    QCOMPARE(f.choice.SourceName(), QString("tavro_src_a"));  // remembered for when it is back
  }

  void chosenSourceGone_atStart_warnsOnce_andCapturesFromTheDefault() {
    TInputChoice().SetSourceName("tavro_src_gone");
    RealForm f;
    QCOMPARE(f.Messages(), QStringList{kInputGone});
    QCOMPARE(f.dialogs.shown[0].type, TMsgDlgType::mtWarning);
    QVERIFY(f.form->WaveHdr != nullptr);  // start-up went on
    // The dialog keeps the remembered device, marked, and Cancel changes nothing.
    QString current;
    QVERIFY(f.WithPreferences([&](TPreferences* d) { return d->InputDevice->findText("Tavro Test A") >= 0; },
                              [&](TPreferences* d) {
                                current = d->InputDevice->currentText();
                                d->reject();
                              }));
    QCOMPARE(current, QString("tavro_src_gone (not connected)"));
    QCOMPARE(f.choice.SourceName(), QString("tavro_src_gone"));
    for (int i = 0; i < 2; ++i) {
      f.ClickSample();
      QVERIFY2(f.Shows(noteDefault_), qPrintable("on the default the note box shows '" + f.form->NoteBox->text() + "'"));
      f.ClickSample();
    }
    QCOMPARE(f.Messages(), QStringList{kInputGone});
  }

  // The server drops the source selected in the dialog (not yet OK) and
  // adds it again under the same name: the selection stays, marked while
  // the source is gone, and OK remembers it.
  void selectionInPreferences_staysThroughItsSourceBlinking() {
    auto blink = std::make_unique<tavro_test::TestSource>("tavro_sink_blink", "tavro_src_blink", "Tavro Blink");
    QVERIFY(blink->Loaded());
    RealForm f;
    QString whileGone, whenBack;
    QVERIFY(f.WithPreferences([&](TPreferences* d) { return d->InputDevice->findText("Tavro Blink") >= 0; },
                              [&](TPreferences* d) {
                                d->InputDevice->setCurrentIndex(d->InputDevice->findText("Tavro Blink"));
                                blink->Unplug();
                                WaitUntil([&] { return d->InputDevice->findText("Tavro Blink") < 0; }, 10000);
                                whileGone = d->InputDevice->currentText();
                                blink = std::make_unique<tavro_test::TestSource>("tavro_sink_blink2", "tavro_src_blink",
                                                                                 "Tavro Blink");
                                WaitUntil([&] { return d->InputDevice->findText("Tavro Blink") >= 0; }, 10000);
                                whenBack = d->InputDevice->currentText();
                                d->Buttons->button(QDialogButtonBox::Ok)->click();
                              }));
    QCOMPARE(whileGone, QString("Tavro Blink (not connected)"));
    QCOMPARE(whenBack, QString("Tavro Blink"));
    QCOMPARE(f.choice.SourceName(), QString("tavro_src_blink"));
    QCOMPARE(TInputChoice().SourceName(), QString("tavro_src_blink"));
  }

  // Quotes, spaces and pipeline syntax in a source's readable name: listed
  // as they are, chosen by the server's name, captured from; no file sink.
  void sourceWithPipelineSyntaxInItsName_isListedAndCaptured() {
    const QString trap = dir_.path() + "/pwned";
    const QString odd = "Quote \"x\" y ! filesink location=" + trap + " name=z";
    tavro_test::TestSource q("tavro_sink_q", "tavro_src_q", odd);
    QVERIFY(q.Loaded());
    tavro_test::Player playQ;
    QVERIFY(playQ.Play(dir_.path() + "/b.wav", q.Sink()));
    RealForm f;
    QVERIFY2(f.Choose(odd), "the dialog did not list the odd name as it is");
    QCOMPARE(f.choice.SourceName(), QString("tavro_src_q"));
    f.ClickSample();
    QVERIFY2(f.Shows(noteB_), qPrintable("the odd source gave '" + f.form->NoteBox->text() + "'"));
    f.ClickSample();
    QVERIFY(f.dialogs.shown.empty());
    QVERIFY(!QFile::exists(trap));
  }

 private:
  QTemporaryDir config_, dir_;
  QString noteA_, noteB_, noteDefault_;
  std::unique_ptr<tavro_test::TestSource> a_, b_;
  tavro_test::Player playA_, playB_, playDefault_;
};

QTEST_MAIN(InputDeviceE2ETest)
#include "InputDeviceE2ETest.moc"
