// The media player page's handlers on the control form (the shared form
// fixture): real back ends on files the test makes (MIDI, AVI, WAV, a
// BIN/CUE disc image), playing into the suite's PulseAudio server; a
// scripted back end only for what no machine does on demand (a drive
// without a disc, a failing mode query). Escaped errors go through the
// application's default error box.
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/Application.h"
#include "app/MainUnit.h"
#include "platform/Gauge.h"
#include "player/MediaPlayer.h"
#include "player/backends/MediaBackendFactory.h"
#include "player/Tmsf.h"
#include "tests/support/CaptureFixture.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/MediaScriptedBackend.h"

using namespace media_test;

// Fixture for the media page's handlers. The temporary directory and the files built once in
// initTestCase are shared, but every test builds its own factory and forms, so no player or timer
// state carries from one test to the next.
class MediaPageTest : public QObject {
  Q_OBJECT

 private:
  // The directory lives as long as the test object, so the files written in initTestCase stay for
  // every test and are removed with the object.
  QTemporaryDir dir_;
  // The files initTestCase makes; cue_ is filled in by MakeDiscImage through its out pointer.
  QString song_, avi_, wav_, junkMid_, junkAvi_, cue_;

  // The control form (the shared form fixture) with the media page's back
  // ends from media.
  static std::unique_ptr<tavro_test::CaptureFixture> MakeForms(IMediaBackendFactory* media) {
    // Every caller declares its factory before the fixture, so the factory is destroyed after the
    // fixture that uses it.
    return std::make_unique<tavro_test::CaptureFixture>(kWaveOk, media);
  }

  // Runs handler as an event (as a menu click arrives) and returns the text
  // of the default error box it caused, or empty when none.
  static QString ErrorBoxOf(TMain& form, std::function<void()> handler) {
    // The cast holds because main constructs a TApplication before running the tests.
    auto* app = static_cast<TApplication*>(QCoreApplication::instance());
    QString shown;
    // The sink captures the local shown by reference; it is cleared again before shown goes out of
    // scope, so a later error cannot write to a dead variable.
    app->SetErrorSinkForTesting([&shown](const QString& text) { shown = text; });
    // Queued, so the handler runs from the event loop as a menu click would. An exception escaping
    // it then reaches the application's error handling instead of unwinding into the test.
    QMetaObject::invokeMethod(&form, std::move(handler), Qt::QueuedConnection);
    // Runs the queued call while the sink is still set; if the handler raised nothing, shown stays
    // empty.
    QCoreApplication::processEvents();
    app->SetErrorSinkForTesting(nullptr);
    return shown;
  }

 private slots:
  // Runs once before all tests. Any failure here aborts the whole run, since every test needs
  // these files.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song_ = dir_.filePath("Blues.mid");
    avi_ = dir_.filePath("Clip.avi");
    wav_ = dir_.filePath("Backing track.wav");
    junkMid_ = dir_.filePath("junk.mid");
    junkAvi_ = dir_.filePath("junk.avi");
    QVERIFY(WriteFile(song_, TempoChangeSong()));
    QVERIFY(WriteFile(junkMid_, RandomBytes(5000, 3)));
    QVERIFY(WriteFile(junkAvi_, RandomBytes(70000, 4)));
    // Fifty frames; the tests below read this clip as 2000 ms long.
    QString error = MakeAvi(avi_, 50);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = MakeWav(wav_, 1.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Three tracks of 3 s each. The CD test expects MsfLength(9 * 75): the total of 9 s in
    // 75-frame CD sectors.
    error = MakeDiscImage(dir_.path(), {3, 3, 3}, &cue_);
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }

  void open1Click_midi_loadsAndTheGaugeAdvancesWhilePlaying() {
    TMediaBackendFactory media;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    // Hidden first so the test can show that loading a file makes the gauge visible again.
    form->Gauge2->setVisible(false);
    // Set beforehand so the check below proves Open1Click replaces the text.
    form->Edit1->setText("old text");
    // The queued answer is what the fixture's open dialog returns; with no answer queued, the
    // dialog counts as cancelled.
    forms->files.openAnswers.push_back(song_);
    form->Open1Click();
    QCOMPARE(forms->files.lastOpenFilter, QStringLiteral("MIDI Files|*.MID|AVI Files|*.AVI|All Files|*.*"));
    QCOMPARE(form->Edit1->text(), "Loaded " + song_);
    QVERIFY(!form->Gauge2->isHidden());
    // The gauge's maximum is the song's length in milliseconds.
    QCOMPARE(form->Gauge2->MaxValue(), int(kSongLengthMs));
    QCOMPARE(form->Gauge2->Progress(), 0);
    QVERIFY(form->Timer1->isActive());
    QCOMPARE(form->MediaPlayer1->FileName(), song_);
    QCOMPARE(form->MediaPlayer1->DeviceType(), dtAutoSelect);
    QVERIFY(!form->MediaPlayer1->Shareable());
    QCOMPARE(form->MediaPlayer1->Frames(), 1);
    QCOMPARE(form->MediaPlayer1->Error(), 0u);

    // Play is pressed on the bar itself, as a user would, not by calling the player directly.
    form->MediaPlayer1->ClickButton(btPlay);
    // The timer ticks once a second; the gauge follows the song.
    QTRY_VERIFY_WITH_TIMEOUT(form->Gauge2->Progress() > 0, 5000);
    // The gauge reaches exactly the song's length when playing ends; the longer timeout covers the
    // whole song plus tick delay.
    QTRY_COMPARE_WITH_TIMEOUT(form->Gauge2->Progress(), int(kSongLengthMs), 8000);
    QCOMPARE(form->Edit1->text(), "Loaded " + song_);
    QVERIFY(form->Timer1->isActive());  // never stops
  }

  void open1Click_avi_showsItsFirstStep() {
    TMediaBackendFactory media;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    forms->files.openAnswers.push_back(avi_);
    form->Open1Click();
    // 50 frames at 25 a second give 2000 ms.
    QCOMPARE(form->Gauge2->MaxValue(), 2000);
    QCOMPARE(form->MediaPlayer1->Frames(), 1);
    QVERIFY(form->MediaPlayer1->Capabilities().UsesWindow);
    // A position of 40 right after the load shows that Open1Click steps one frame for a video.
    QCOMPARE(form->MediaPlayer1->Position(), 40u);  // one frame of 1/25 s stepped
    form->Timer1Timer();
    QCOMPARE(form->Gauge2->Progress(), 40);
    // 40 of 2000 is 2 percent.
    QCOMPARE(form->Gauge2->PercentDone(), 2);
  }

  void open1Click_wavThroughAllFiles_plays() {
    TMediaBackendFactory media;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    forms->files.openAnswers.push_back(wav_);
    form->Open1Click();
    QCOMPARE(form->Edit1->text(), "Loaded " + wav_);
    // The 1.0 s WAV gives a maximum of 1000.
    QCOMPARE(form->Gauge2->MaxValue(), 1000);
    form->MediaPlayer1->ClickButton(btPlay);
    QTRY_COMPARE_WITH_TIMEOUT(form->Gauge2->Progress(), 1000, 5000);
  }

  // No answer is queued, so the dialog is cancelled with nothing loaded before.
  void open1Click_cancelledWithNothingLoaded_showsTheErrorAndLeavesTheTimerOff() {
    TMediaBackendFactory media;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    const QString box = ErrorBoxOf(*form, [&] { form->Open1Click(); });
    QCOMPARE(box, QStringLiteral("No file or device was named to open."));
    // Edit1 starts empty and stays empty, because nothing was loaded.
    QCOMPARE(form->Edit1->text(), QString());
    QVERIFY(!form->Timer1->isActive());
    QVERIFY(!form->MediaPlayer1->IsOpen());
  }

  void open1Click_cancelledAfterAFile_opensItAgainFromTheStart() {
    TMediaBackendFactory media;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    forms->files.openAnswers.push_back(wav_);
    form->Open1Click();
    // Moved off zero so the reset on the reload below is visible.
    form->Gauge2->SetProgress(500);
    form->Open1Click();  // cancelled
    // The cancel clears Edit1 but reopens the last file from its start, with the same maximum.
    QCOMPARE(form->Edit1->text(), QString());
    QVERIFY(form->MediaPlayer1->IsOpen());
    QCOMPARE(form->MediaPlayer1->FileName(), wav_);
    QCOMPARE(form->Gauge2->Progress(), 0);
    QCOMPARE(form->Gauge2->MaxValue(), 1000);
  }

  void open1Click_failures_showTheirReason_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("boxStart");
    // The expected box includes the operating system's reason for the missing file.
    QTest::newRow("missing file") << dir_.filePath("nothere.mid")
                                  << "The file " + dir_.filePath("nothere.mid") +
                                         " cannot be read: No such file or directory.";
    QTest::newRow("random bytes .mid") << junkMid_ << "No media device plays the file " + junkMid_ + ": not a MIDI file, no MIDI file header.";
    // Only the prefix is fixed for the AVI row. The test requires the box to start with it and end
    // with a full stop.
    QTest::newRow("random bytes .avi") << junkAvi_ << "No media device plays the file " + junkAvi_;
  }
  void open1Click_failures_showTheirReason() {
    QFETCH(QString, file);
    QFETCH(QString, boxStart);
    TMediaBackendFactory media;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    forms->files.openAnswers.push_back(file);
    const QString box = ErrorBoxOf(*form, [&] { form->Open1Click(); });
    QVERIFY2(box.startsWith(boxStart), qPrintable(box));
    QVERIFY(box.endsWith('.'));
    // Edit1 already says Loaded although the open failed, so the handler writes the text before it
    // opens.
    QCOMPARE(form->Edit1->text(), "Loaded " + file);
    QVERIFY(!form->MediaPlayer1->IsOpen());
    QVERIFY(!form->Timer1->isActive());
  }

  void openCD1Click_discImage_reportsTrackAndTime() {
    // The factory takes the CD device path as encoded bytes; here the path is the CUE sheet of the
    // disc image.
    TMediaBackendFactory media(QFile::encodeName(cue_).toStdString());
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    form->Edit1->setText("Loaded something");
    form->OpenCD1Click();
    // A CD hides the gauge, and the player opens shareable with no file name.
    QVERIFY(form->Gauge2->isHidden());
    QCOMPARE(form->MediaPlayer1->FileName(), QString());
    QCOMPARE(form->MediaPlayer1->DeviceType(), dtCDAudio);
    QVERIFY(form->MediaPlayer1->Shareable());
    QVERIFY(form->Timer1->isActive());
    QCOMPARE(form->Gauge2->MaxValue(), int(MsfLength(9 * 75)));
    // The track text appears only on a timer tick, not from the open itself.
    QCOMPARE(form->Edit1->text(), QStringLiteral("Loaded something"));  // until the first tick
    form->Timer1Timer();
    // The time is minutes:seconds with no zero padding.
    QCOMPARE(form->Edit1->text(), QStringLiteral("Track 1 of 3, Track Time 0:0"));
    form->MediaPlayer1->ClickButton(btNext);
    form->MediaPlayer1->ClickButton(btPlay);
    // Next moves to track 2; playing for one second gives 0:1.
    QTRY_COMPARE_WITH_TIMEOUT(form->Edit1->text(), QStringLiteral("Track 2 of 3, Track Time 0:1"), 5000);
    QCOMPARE(form->Gauge2->Progress(), 0);  // the ticks never move the gauge for a CD
    // After the eject, the next tick finds no disc and says so.
    form->MediaPlayer1->ClickButton(btEject);
    form->Timer1Timer();
    QCOMPARE(form->Edit1->text(), QStringLiteral("No CD in drive"));
  }

  void openCD1Click_noDrive_showsTheError_andLaterTicksSayNoCd() {
    TMediaBackendFactory media(std::string("/dev/tavro-no-such-cd-drive"));
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    forms->files.openAnswers.push_back(wav_);
    // The WAV load starts the timer. The failed CD open below leaves the timer running but closes
    // the file.
    form->Open1Click();  // a file first: the timer runs from here on
    QVERIFY(form->Timer1->isActive());
    const QString box = ErrorBoxOf(*form, [&] { form->OpenCD1Click(); });
    QCOMPARE(box, QStringLiteral("There is no CD drive /dev/tavro-no-such-cd-drive."));
    QVERIFY(form->Gauge2->isHidden());
    QVERIFY(!form->MediaPlayer1->IsOpen());
    QVERIFY(form->Timer1->isActive());
    // A tick with nothing open in the CD state shows the text, no box.
    QCOMPARE(ErrorBoxOf(*form, [&] { form->Timer1Timer(); }), QString());
    QCOMPARE(form->Edit1->text(), QStringLiteral("No CD in drive"));
  }

  // A drive without a disc opens: the timer starts and the ticks say so.
  void openCD1Click_driveWithoutDisc_ticksSayNoCd() {
    QString cue;
    // The "no disc" kind gives a drive that opens without a disc.
    const QString error = MakeOddDisc(dir_.path(), "no disc", &cue);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TMediaBackendFactory media(QFile::encodeName(cue).toStdString());
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    form->Edit1->setText("Loaded something");
    // No box: a drive without a disc opens without an error.
    QCOMPARE(ErrorBoxOf(*form, [&] { form->OpenCD1Click(); }), QString());
    QVERIFY(form->MediaPlayer1->IsOpen());
    QVERIFY(form->Timer1->isActive());
    QCOMPARE(form->Edit1->text(), QStringLiteral("Loaded something"));  // until the first tick
    QCOMPARE(ErrorBoxOf(*form, [&] { form->Timer1Timer(); }), QString());
    QCOMPARE(form->Edit1->text(), QStringLiteral("No CD in drive"));
  }

  // A disc that cannot be played: the drive opens, its mode query fails.
  void openCD1Click_discThatCannotBeRead_saysCannotOpen() {
    QString cue;
    // The "unreadable" kind opens the drive but fails its mode query.
    const QString error = MakeOddDisc(dir_.path(), "unreadable", &cue);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TMediaBackendFactory media(QFile::encodeName(cue).toStdString());
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    // A failed mode query gives no box; it only sets the text and leaves the timer off.
    QCOMPARE(ErrorBoxOf(*form, [&] { form->OpenCD1Click(); }), QString());
    QCOMPARE(form->Edit1->text(), QStringLiteral("Cannot Open - No CD?"));
    QVERIFY(!form->Timer1->isActive());
  }

  void openCD1Click_modeQueryFails_saysNoCd() {
    ScriptedMediaFactory media;
    // A failing mode query on open; the scripted back end stands for the case no real drive
    // produces on demand.
    media.script->modeCode = meDevice;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    form->OpenCD1Click();
    QCOMPARE(form->Edit1->text(), QStringLiteral("Cannot Open - No CD?"));
    QVERIFY(!form->Timer1->isActive());
    // The failed CD open leaves the gauge at 100 and hidden.
    QCOMPARE(form->Gauge2->MaxValue(), 100);
    QVERIFY(form->Gauge2->isHidden());
    // A CD open asks for CD audio, shareable, with no file name.
    QCOMPARE(media.script->requests.back().DeviceType, dtCDAudio);
    QVERIFY(media.script->requests.back().Shareable);
    QVERIFY(media.script->requests.back().FileName.empty());
  }

  void open1Click_modeQueryFails_saysCannotOpen() {
    ScriptedMediaFactory media;
    // Stepping plus a window make the scripted device count as video, so the first load takes one
    // step.
    media.script->caps = {.CanPlay = true, .CanStep = true, .UsesWindow = true};
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    forms->files.openAnswers.push_back("/music/a.avi");
    form->Open1Click();
    QCOMPARE(media.script->Count("Step 1"), 1);
    // The timer is stopped and the gauge moved so the test can see that the failing load below
    // neither restarts nor resets them.
    form->Timer1->stop();
    form->Gauge2->SetProgress(30);
    media.script->modeCode = meDevice;
    forms->files.openAnswers.push_back("/music/b.avi");
    form->Open1Click();
    // A file load whose mode query fails says only "Cannot Open", without the CD's "- No CD?".
    QCOMPARE(form->Edit1->text(), QStringLiteral("Cannot Open"));
    QCOMPARE(form->Gauge2->Progress(), 30);  // not reset by this load
    QVERIFY(!form->Timer1->isActive());      // nor the timer started
    // Still one step: the failing load takes none.
    QCOMPARE(media.script->Count("Step 1"), 1);  // nor a step taken
  }

  // tracksAsked is how many times the tick asks for the track count.
  void timerTick_cdStatus_data() {
    QTest::addColumn<std::uint32_t>("position");
    QTest::addColumn<std::uint32_t>("tracks");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tracksAsked");
    // PackTmsf takes track, minutes, seconds and frames. The text shows the track, the total, and
    // minutes:seconds.
    QTest::newRow("3 of 12") << PackTmsf({3, 2, 5, 0}) << 12u << "Track 3 of 12, Track Time 2:5" << 1;
    QTest::newRow("12 of 12") << PackTmsf({12, 10, 45, 0}) << 12u << "Track 12 of 12, Track Time 10:45" << 1;
    QTest::newRow("track 25") << PackTmsf({25, 0, 1, 0}) << 30u << "Track 25 of 30, Track Time 0:1" << 1;
    // Track 26 gives "No CD in drive" without asking for the count, while track 25 is still
    // reported. Tracks above 25 are therefore treated as no disc before the count is read.
    QTest::newRow("track 26") << PackTmsf({26, 0, 1, 0}) << 30u << "No CD in drive" << 0;
    QTest::newRow("drive without disc") << kNoDiscPosition << 0u << "No CD in drive" << 0;
  }
  void timerTick_cdStatus() {
    QFETCH(std::uint32_t, position);
    QFETCH(std::uint32_t, tracks);
    QFETCH(QString, text);
    QFETCH(int, tracksAsked);
    ScriptedMediaFactory media;
    media.script->position = position;
    media.script->tracks = tracks;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    form->OpenCD1Click();
    // Cleared so that only the tick's own queries are counted.
    media.script->calls.clear();
    form->Timer1Timer();
    QCOMPARE(form->Edit1->text(), text);
    // The position is read exactly once per tick.
    QCOMPARE(media.script->Count("Position"), 1);  // read once
    QCOMPARE(media.script->Count("Tracks"), tracksAsked);
  }

  void open1Click_cancelledAfterACd_opensTheCdAgain() {
    ScriptedMediaFactory media;
    // Track 2 at 0:07 of a 3-track disc.
    media.script->position = PackTmsf({2, 0, 7, 0});
    media.script->tracks = 3;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    form->OpenCD1Click();
    // No answer is queued, so the dialog is cancelled and the last device, the CD, is opened
    // again.
    form->Open1Click();  // cancelled
    // After this cancel the gauge is visible, unlike after OpenCD1Click.
    QVERIFY(!form->Gauge2->isHidden());
    QCOMPARE(media.script->requests.back().DeviceType, dtCDAudio);
    QVERIFY(media.script->requests.back().Shareable);
    QVERIFY(media.script->requests.back().FileName.empty());
    // Zeroed so the check below shows that the CD tick leaves the gauge still.
    form->Gauge2->SetProgress(0);
    form->Timer1Timer();
    QCOMPARE(form->Edit1->text(), QStringLiteral("Track 2 of 3, Track Time 0:7"));
    QCOMPARE(form->Gauge2->Progress(), 0);
  }

  void open1Click_afterACd_movesTheGaugeAgain() {
    ScriptedMediaFactory media;
    auto forms = MakeForms(&media);
    TMain* form = forms->form.get();
    form->OpenCD1Click();
    forms->files.openAnswers.push_back("/music/a.mid");
    // Set before the load so that the scripted file reports this length and position on the tick.
    media.script->length = 2000;
    media.script->position = 500;
    form->Open1Click();
    QVERIFY(!form->Gauge2->isHidden());
    // A file opens with automatic device choice and not shareable, unlike the CD before it.
    QCOMPARE(media.script->requests.back().DeviceType, dtAutoSelect);
    QVERIFY(!media.script->requests.back().Shareable);
    form->Timer1Timer();
    // Back on a file, the tick moves the gauge to the position again.
    QCOMPARE(form->Gauge2->Progress(), 500);
    QCOMPARE(form->Edit1->text(), QStringLiteral("Loaded /music/a.mid"));
  }
};

int main(int argc, char** argv) {
  // Constructed before the tests so ErrorBoxOf's cast to TApplication holds.
  TApplication app(argc, argv);
  MediaPageTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "MediaPageTest.moc"
