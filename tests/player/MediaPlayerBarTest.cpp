// The media player bar (player/MediaPlayer): its design, painting, the
// operations' semantics over a scripted back end, the
// AutoEnable rules, mouse and keyboard, and the failed opens of the real
// factory.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <stdexcept>

#include "player/MediaPlayer.h"
#include "player/ButtonGlyphs.h"
#include "player/backends/MediaBackendFactory.h"
#include "tests/support/MediaScriptedBackend.h"

using namespace media_test;

namespace {

// The text of the std::runtime_error fn raises, or "(nothing raised)".
template <typename F>
QString Raised(F&& fn) {
  // Only std::runtime_error is caught; any other exception escapes and fails the test.
  try {
    fn();
  } catch (const std::runtime_error& e) {
    return QString::fromStdString(e.what());
  }
  return QStringLiteral("(nothing raised)");
}

// The loops include area.bottom() and area.right(), which QRect places inside the rectangle. An
// empty rect is never scanned and gives false. The colour must match exactly.
bool HasColour(const QImage& image, const QRect& area, const QColor& colour) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

// The bar's default visible set: btStep, btBack and btRecord are left out.
constexpr TButtonSet kSix{btPlay, btPause, btStop, btNext, btPrev, btEject};

}  // namespace

class MediaPlayerBarTest : public QObject {
  Q_OBJECT

 private slots:
  void design_sixButtonsInColour_atTheirMinimumWidth() {
    TMediaPlayer bar(nullptr);
    QCOMPARE(bar.VisibleButtons(), kSix);
    QCOMPARE(bar.EnabledButtons(), kSix);
    QCOMPARE(bar.ColoredButtons(), TButtonSet::All());
    QVERIFY(bar.AutoEnable());
    QVERIFY(bar.Shareable());
    QCOMPARE(bar.DeviceType(), dtAutoSelect);
    QVERIFY(!bar.IsOpen());
    // With kButtonWidth of 28 (as the all-buttons width 9 * 28 + 1 shows), six buttons need 6 * 28
    // + 1 = 169.
    QCOMPARE(bar.MinimumBarWidth(), 6 * TMediaPlayer::kButtonWidth + 1);
    QCOMPARE(bar.sizeHint(), QSize(169, 30));
    QCOMPARE(bar.size(), QSize(169, 30));
    QVERIFY(bar.ButtonRect(btStep).isEmpty());
    QVERIFY(bar.ButtonRect(btBack).isEmpty());
    QVERIFY(bar.ButtonRect(btRecord).isEmpty());
    // Each rect is 29 wide but starts 28 apart: Eject sits at 5 * 28 = 140. Neighbouring buttons
    // therefore share one pixel column.
    QCOMPARE(bar.ButtonRect(btPlay), QRect(0, 0, 29, 30));
    QCOMPARE(bar.ButtonRect(btEject), QRect(140, 0, 29, 30));
    // Showing all nine buttons widens the hint to 9 * 28 + 1 = 253.
    bar.SetVisibleButtons(TButtonSet::All());
    QCOMPARE(bar.sizeHint().width(), 9 * 28 + 1);
  }

  void paint_drawsTheGlyphsInColour_orBlack_orGreyWhenDisabled() {
    TMediaPlayer bar(nullptr);
    QImage image = bar.grab().toImage();
    QVERIFY(HasColour(image, bar.ButtonRect(btPlay), GlyphColor(btPlay)));
    QVERIFY(HasColour(image, bar.ButtonRect(btStop), GlyphColor(btStop)));
    QVERIFY(HasColour(image, bar.ButtonRect(btEject), GlyphColor(btEject)));
    // Play's face lacks Stop's colour, so each button has its own glyph colour.
    QVERIFY(!HasColour(image, bar.ButtonRect(btPlay), GlyphColor(btStop)));
    bar.SetColoredButtons({});
    image = bar.grab().toImage();
    QVERIFY(!HasColour(image, bar.ButtonRect(btPlay), GlyphColor(btPlay)));
    // The 4-pixel inset keeps the check on the glyph area, away from the button edges.
    QVERIFY(HasColour(image, bar.ButtonRect(btPlay).adjusted(4, 4, -4, -4), Qt::black));
    bar.SetEnabledButtons({});
    image = bar.grab().toImage();
    QVERIFY(!HasColour(image, bar.ButtonRect(btPlay).adjusted(4, 4, -4, -4), Qt::black));
    // Disabled glyphs turn grey (128, 128, 128), and no black is left.
    QVERIFY(HasColour(image, bar.ButtonRect(btPlay).adjusted(4, 4, -4, -4), QColor(128, 128, 128)));
  }

  void withNothingOpen_lengthTracksAndCommandsRaise_positionAnswersZero() {
    TMediaPlayer bar(nullptr);
    QCOMPARE(Raised([&] { bar.Length(); }), QStringLiteral("No MCI device open"));
    QCOMPARE(Raised([&] { bar.Tracks(); }), QStringLiteral("No MCI device open"));
    QCOMPARE(Raised([&] { bar.Step(); }), QStringLiteral("No MCI device open"));
    QCOMPARE(Raised([&] { bar.ClickButton(btPlay); }), QStringLiteral("No MCI device open"));
    // The raising calls leave meNotOpen as the error.
    QCOMPARE(bar.Error(), std::uint32_t{meNotOpen});
    // Position and Mode answer without raising when nothing is open.
    QCOMPARE(bar.Position(), 0u);
    QCOMPARE(bar.Mode(), mpNotReady);
  }

  void open_withoutFactory_raises() {
    TMediaPlayer bar(nullptr);
    QCOMPARE(Raised([&] { bar.Open(); }), QStringLiteral("No media devices are installed"));
  }

  void open_handsTheSettingsToTheFactory() {
    ScriptedMediaFactory media;
    TMediaPlayer bar(&media);
    bar.SetFileName(QStringLiteral("/music/Blues ü.mid"));
    bar.SetDeviceType(dtSequencer);
    bar.SetShareable(false);
    bar.Open();
    QCOMPARE(media.script->requests.size(), std::size_t{1});
    // The file name reaches the factory as UTF-8, with ü as the two bytes C3 BC.
    QCOMPARE(media.script->requests[0].FileName, std::string("/music/Blues \xC3\xBC.mid"));
    QCOMPARE(media.script->requests[0].DeviceType, dtSequencer);
    QVERIFY(!media.script->requests[0].Shareable);
    // As the form library's open: length, capabilities, and last the mode.
    QCOMPARE(media.script->calls, (std::vector<std::string>{"Open", "Length", "Mode"}));
    QVERIFY(bar.IsOpen());
  }

  // Open on an open bar closes the old back end first.
  void open_closesWhatWasOpenFirst() {
    ScriptedMediaFactory media;
    TMediaPlayer bar(&media);
    bar.Open();
    bar.Open();
    QCOMPARE(media.script->Count("Close"), 1);
    QCOMPARE(media.script->alive, 1);
    // The first open made calls 0 to 2 (Open, Length, Mode), so Close comes next at 3, before the
    // new Open at 4.
    QCOMPARE(media.script->calls[3], std::string("Close"));
    QCOMPARE(media.script->calls[4], std::string("Open"));
  }

  void open_failure_raisesItsText_andLeavesNothingOpen() {
    ScriptedMediaFactory media;
    TMediaPlayer bar(&media);
    bar.Open();
    // The open fails after a successful one, so the old back end was closed first.
    media.script->openStatus = TMediaStatus::Fail(meNoDisc, "There is no disc in the CD drive /dev/sr0");
    QCOMPARE(Raised([&] { bar.Open(); }), QStringLiteral("There is no disc in the CD drive /dev/sr0"));
    QVERIFY(!bar.IsOpen());
    // No back end is left alive: the failed one is not kept.
    QCOMPARE(media.script->alive, 0);
    QCOMPARE(bar.Error(), std::uint32_t{meNoDisc});
    QCOMPARE(bar.ErrorMessage(), QStringLiteral("There is no disc in the CD drive /dev/sr0"));
    QCOMPARE(bar.EnabledButtons(), TButtonSet{});  // AutoEnable: nothing open, nothing to press
    QCOMPARE(Raised([&] { bar.Length(); }), QStringLiteral("No MCI device open"));
  }

  void open_factoryRefusal_raisesItsText() {
    ScriptedMediaFactory media;
    // The factory refuses before any back end exists.
    media.script->createFailure = TMediaStatus::Fail(meNoName, "No file or device was named to open");
    TMediaPlayer bar(&media);
    QCOMPARE(Raised([&] { bar.Open(); }), QStringLiteral("No file or device was named to open"));
    QVERIFY(!bar.IsOpen());
  }

  void open_setsTheStepToATenthOfTheLength_andTheErrorFromTheModeQuery() {
    ScriptedMediaFactory media;
    media.script->length = 2345;
    media.script->modeCode = meDevice;
    TMediaPlayer bar(&media);
    bar.Open();  // a failed mode query does not raise
    // One tenth of 2345, truncated, gives 234.
    QCOMPARE(bar.Frames(), 234);
    QCOMPARE(bar.Error(), std::uint32_t{meDevice});
    QVERIFY(bar.IsOpen());
    QCOMPARE(bar.Length(), 2345u);
    // The successful Length query resets the error, so Error reflects only the last call.
    QCOMPARE(bar.Error(), std::uint32_t{meNone});
  }

  void autoEnable_followsTheDeviceAndWhatItDoes() {
    ScriptedMediaFactory media;
    media.script->caps = {.CanPlay = true, .CanEject = true, .HasTracks = true};
    TMediaPlayer bar(&media);
    bar.Open();
    // Stopped with play, eject and tracks: Pause and Stop are disabled.
    QCOMPARE(bar.EnabledButtons(), (TButtonSet{btPlay, btNext, btPrev, btEject}));
    bar.ClickButton(btPause);  // disabled: nothing happens
    QCOMPARE(media.script->Count("Pause"), 0);
    bar.ClickButton(btPlay);
    QCOMPARE(media.script->Count("Play"), 1);
    // While playing, Play is disabled and Pause and Stop are enabled.
    QCOMPARE(bar.EnabledButtons(), (TButtonSet{btPause, btStop, btNext, btPrev, btEject}));
    // The scripted listener stands for the back end reporting the end of playing.
    media.script->listener(mpStopped);  // playing came to its end
    QCOMPARE(bar.EnabledButtons(), (TButtonSet{btPlay, btNext, btPrev, btEject}));
    bar.Play();
    bar.ClickButton(btPause);
    QCOMPARE(bar.Mode(), mpPaused);
    // Pause toggles, so the second one resumes.
    bar.Pause();  // a second Pause resumes
    QCOMPARE(bar.Mode(), mpPlaying);
    bar.Close();
    QCOMPARE(bar.EnabledButtons(), TButtonSet{});
  }

  void autoEnableOff_keepsTheButtonsAsSet() {
    ScriptedMediaFactory media;
    TMediaPlayer bar(&media);
    bar.SetAutoEnable(false);
    bar.Open();
    bar.Play();
    QCOMPARE(bar.EnabledButtons(), kSix);
  }

  // Without stepping or a window, Step does nothing and sets no error.
  void step_movesOnlyADeviceWithVideo() {
    ScriptedMediaFactory media;
    TMediaPlayer bar(&media);
    bar.Open();
    bar.SetFrames(1);
    bar.Step();
    QCOMPARE(media.script->Count("Step 1"), 0);
    QCOMPARE(bar.Error(), std::uint32_t{meNone});
    media.script->caps = {.CanPlay = true, .CanStep = true, .UsesWindow = true};
    // Frames is set again after each Open, because Open resets it to a tenth of the length.
    bar.Open();
    bar.SetFrames(1);
    bar.Step();
    QCOMPARE(media.script->Count("Step 1"), 1);
    bar.SetFrames(3);
    // Back steps by minus Frames.
    bar.Back();
    QCOMPARE(media.script->Count("Step -3"), 1);
  }

  void failedCommand_raisesItsText() {
    ScriptedMediaFactory media;
    TMediaPlayer bar(&media);
    bar.Open();
    media.script->commandStatus = TMediaStatus::Fail(meDevice, "The CD drive /dev/sr0 cannot eject");
    QCOMPARE(Raised([&] { bar.Eject(); }), QStringLiteral("The CD drive /dev/sr0 cannot eject"));
    QCOMPARE(bar.Error(), std::uint32_t{meDevice});
    // The text differs from the scripted command failure, so this refusal comes from the bar
    // itself.
    QCOMPARE(Raised([&] { bar.StartRecording(); }), QStringLiteral("The media device cannot record"));
  }

  void mouseAndKeyboard_pressTheButtons() {
    ScriptedMediaFactory media;
    TMediaPlayer bar(&media);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.Open();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ButtonRect(btPlay).center());
    QCOMPARE(media.script->Count("Play"), 1);
    // Pressed on Stop, released elsewhere: no click.
    QTest::mousePress(&bar, Qt::LeftButton, {}, bar.ButtonRect(btStop).center());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.ButtonRect(btEject).center());
    QCOMPARE(media.script->Count("Stop"), 0);
    // The keyboard: the focus is on Stop (pressed last), Left to Pause, Space presses.
    bar.setFocus();
    QTest::keyClick(&bar, Qt::Key_Left);
    QTest::keyClick(&bar, Qt::Key_Space);
    QCOMPARE(media.script->Count("Pause"), 1);
  }

  void pressedButtonsError_goesToTheSink_notThroughTheToolkit() {
    ScriptedMediaFactory media;
    TMediaPlayer bar(&media);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.Open();
    media.script->commandStatus = TMediaStatus::Fail(meDevice, "The sound server refused to play");
    // Without a sink the error is only logged.
    QTest::ignoreMessage(QtWarningMsg, "media player: The sound server refused to play");
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ButtonRect(btPlay).center());
    QStringList shown;
    // The sink receives the exception itself.
    bar.SetErrorSink([&](const std::exception& e) { shown << QString::fromUtf8(e.what()); });
    bar.setFocus();
    QTest::keyClick(&bar, Qt::Key_Space);  // the focus is on Play, pressed last
    QCOMPARE(shown, QStringList({"The sound server refused to play"}));
    // Every later click is shown again; the bar goes on working.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ButtonRect(btPlay).center());
    QCOMPARE(shown.size(), 2);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ButtonRect(btPlay).center());
    QCOMPARE(shown.size(), 3);
  }

  void realFactory_failedOpens_sayWhy() {
    TMediaBackendFactory media(std::string("/dev/tavro-no-such-cd-drive"));
    TMediaPlayer bar(&media);
    bar.SetFileName(QStringLiteral("/nonexistent/tavro/song.mid"));
    bar.SetDeviceType(dtAutoSelect);
    // Only the prefix is fixed, because the operating system's reason follows it.
    QVERIFY(Raised([&] { bar.Open(); }).startsWith("The file /nonexistent/tavro/song.mid cannot be read"));
    QVERIFY(!bar.IsOpen());
    QCOMPARE(bar.Error(), std::uint32_t{meFileUnreadable});
    bar.SetFileName(QString());
    // An empty name with automatic device choice is refused by the factory.
    QCOMPARE(Raised([&] { bar.Open(); }), QStringLiteral("No file or device was named to open"));
    bar.SetDeviceType(dtCDAudio);
    // With CD audio chosen, the missing drive is reported with its path.
    QCOMPARE(Raised([&] { bar.Open(); }), QStringLiteral("There is no CD drive /dev/tavro-no-such-cd-drive"));
    QCOMPARE(bar.Error(), std::uint32_t{meNoDrive});
  }

  void realFactory_picksTheDeviceByExtension() {
    // The extension check ignores case and accepts .mid, .midi and .rmi. A bare "mid" with no dot
    // does not count.
    QVERIFY(TMediaBackendFactory::IsMidiFileName("/a/B.MID"));
    QVERIFY(TMediaBackendFactory::IsMidiFileName("x.midi"));
    QVERIFY(TMediaBackendFactory::IsMidiFileName("x.Rmi"));
    QVERIFY(!TMediaBackendFactory::IsMidiFileName("x.avi"));
    QVERIFY(!TMediaBackendFactory::IsMidiFileName("mid"));
  }
};

// QTEST_MAIN creates a QApplication, which the tests need for grabbing and showing widgets.
QTEST_MAIN(MediaPlayerBarTest)
#include "MediaPlayerBarTest.moc"
