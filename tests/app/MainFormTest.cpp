// The application shell on the real start-up: the state the control form
// starts in, the start-up order around the splash form, the menu tree with
// its access keys, the help command each help action and F1 send, the About
// box, and how closing windows ends (or does not end) the program.
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "tests/support/ShellFixture.h"
#include "tests/app/AppTestMain.h"
#include "platform/Gauge.h"
#include "platform/Settings.h"
#include "player/MediaPlayer.h"
#include "chords/ChordFinder.h"
#include "tuner/TunerWindow.h"

using tavro_test::ShellFixture;
using HelpCalls = std::vector<std::pair<THelpCommand, std::int64_t>>;

Q_DECLARE_METATYPE(THelpCommand)

namespace {

// A message dialog that notes, for every message, which top-level windows
// were on screen when it was shown.
class WindowsAtMessage : public IMessageDialog {
 public:
  // Records the text together with the windows visible at that moment, joined by commas; the
  // message type is ignored.
  void ShowMessage(const QString& text, TMsgDlgType) override {
    texts << text;
    windows << ShellFixture::VisibleWindows().join(QLatin1Char(','));
  }
  // texts and windows are filled together, so entry i in windows belongs to the message at entry i
  // in texts.
  QStringList texts;
  QStringList windows;
};

// Runs check on the modal widget once the modal loop that action starts is
// running; fails (and closes the widget) if none appears within 5 s.
void WhileModal(const std::function<void()>& action, const std::function<void(QWidget*)>& check) {
  // The seen flag keeps check from running twice if a poll fires again before the timer stops.
  bool seen = false;
  // action() blocks in a nested modal loop, and these stack timers still fire inside it, which is
  // how the check gets to run.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && !seen) {
      seen = true;
      // The poll stops before check runs, so a check that closes the widget cannot trigger a
      // second pass.
      poll.stop();
      check(modal);
    }
  });
  // If no modal widget is handled in time, it is closed after 5 s so that action() returns, and
  // the QVERIFY2 below then fails.
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  // Both timers must be started before action(), because action() does not return until the modal
  // loop ends.
  poll.start();
  giveUp.start(5000);
  action();
  QVERIFY2(seen, "no modal window appeared");
}

// Activation is forced and then awaited, so key clicks sent to the window handle reach the focused
// widget; returns false if the window never becomes active.
bool ShowAndActivate(QWidget* w) {
  w->show();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  return QTest::qWaitForWindowActive(w);
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  // --- start-up ---

  void startUp_showsNoteSamplerPage_withDesignedTexts() {
    // Each test builds its own ShellFixture, so every check below starts from a fresh start-up
    // with new forms and globals.
    ShellFixture f;
    TMain* form = f.form();
    // The global Main must point at the very form the fixture built.
    QCOMPARE(Main, form);
    QCOMPARE(form->windowTitle(), QString("Control Form"));
    QCOMPARE(form->PageControl1->currentWidget(), form->NoteSampler);
    QCOMPARE(form->PageControl1->count(), 3);
    QCOMPARE(form->PageControl1->tabText(0), QString("Note Sampler"));
    QCOMPARE(form->PageControl1->tabText(1), QString("Media Player"));
    QCOMPARE(form->PageControl1->tabText(2), QString("Chord Reference"));
    QCOMPARE(form->NoteBox->text(), QString("Note"));
    QVERIFY(form->NoteBox->isReadOnly());
    QCOMPARE(form->Memo1->toPlainText(), QString("Sampled Notes"));
    // One block means the memo holds only the heading, with no trailing newline that would add an
    // empty line.
    QCOMPARE(form->Memo1->document()->blockCount(), 1);
    QCOMPARE(form->WriteB->text(), QString("&Write to Text"));
    QVERIFY(!form->Writing);
    // The timer exists with its one-second interval but is idle until something starts it.
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->Timer1->interval(), 1000);
    QCOMPARE(form->Gauge1->Progress(), 0);
    QCOMPARE(form->Gauge1->ForeColor(), QColor(0, 128, 0));  // the designed green until the first buffer
    QCOMPARE(form->Gauge1->BackColor(), QColor(0, 128, 128));
    QCOMPARE(form->ComboBox1->currentText(), QString("Chord List"));
    // A clean start-up shows no message at all.
    QVERIFY(f.dialogs.shown.empty());
  }

  // A settings problem found before the form existed (at start) and one
  // found later are each shown once, as a warning, after the code that met
  // them has returned.
  void settingsProblems_areShownAsWarnings() {
    // This notice is told before any form exists, so it has to wait and be shown once the form is
    // up.
    tavro_settings::Notices().Tell("found at start");
    ShellFixture f;
    // QTRY is needed because the warning is shown later from the event loop, not during
    // construction.
    QTRY_COMPARE(f.dialogs.shown.size(), std::size_t{1});
    tavro_settings::Notices().Tell("found later");
    // Straight after Tell the count is still one, which proves the later notice is not shown
    // inside the call that met it.
    QVERIFY(f.dialogs.shown.size() == 1);
    QTRY_COMPARE(f.dialogs.shown.size(), std::size_t{2});
    QCOMPARE(f.dialogs.shown[0].text, QString("found at start"));
    QCOMPARE(f.dialogs.shown[1].text, QString("found later"));
    for (const auto& shown : f.dialogs.shown) QCOMPARE(shown.type, TMsgDlgType::mtWarning);
  }

  void startUp_leavesOnlyTheControlFormVisible_andTheSplashGone() {
    ShellFixture f;
    QVERIFY(f.splash.isNull());  // destroyed before the loop starts
    QVERIFY(Fretboard != nullptr && AboutBox != nullptr && AudioInput != nullptr);
    // Start-up itself shows nothing; the control form only appears when show() is called.
    QCOMPARE(ShellFixture::VisibleWindows(), QStringList());
    f.form()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form()));
    QCOMPARE(ShellFixture::VisibleWindows(), QStringList{"Main"});
  }

  void startUpError_isShownWhileTheSplashIsOnScreen() {
    WindowsAtMessage messages;
    // Passing a wave error code makes start-up meet a device error, and messages records the
    // windows open at that moment.
    ShellFixture f(kWaveErrBadDeviceId, &messages);
    QCOMPARE(messages.texts, QStringList{"There are no wave devices on this PC.  Check hardware."});
    QCOMPARE(messages.windows, QStringList{"SplashForm"});  // the control form is not shown yet
    QVERIFY(f.splash.isNull());
  }

  void forms_areDestroyedWithTheirGlobals() {
    auto f = std::make_unique<ShellFixture>();
    // Only the fixture's forms are destroyed here; every global pointer to them must be cleared by
    // that alone.
    f->forms.reset();
    QVERIFY(Main == nullptr && Fretboard == nullptr && AboutBox == nullptr && AudioInput == nullptr);
  }

  // --- menus ---

  void menuTree_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");     // object names, in order
    QTest::addColumn<QStringList>("captions");  // in the same order
    // The separator N1 has no caption, so its expected text is empty, which matches how menuTree
    // records separators.
    QTest::newRow("File") << "File1" << "&File" << QStringList{"Open1", "OpenCD1", "N1", "Preferences1", "Exit1"}
                          << QStringList{"Open &MIDI/AVI", "Open &CD", "", "&Preferences...", "E&xit"};
    // The View title has no ampersand, so this menu has no access key;
    // menuBar_hasThreeMenus_withAccessKeys checks that.
    QTest::newRow("View") << "View1" << "View" << QStringList{"ShowInput1", "Frestboard1", "Tuner1", "ChordFinder1"}
                          << QStringList{"&Show Input", "&Fretboard", "&Tuner", "&Chord Finder"};
    QTest::newRow("Help") << "Help1" << "&Help"
                          << QStringList{"Contents1", "Index1", "Procedures1", "SearchforHelpOn1", "Guide1",
                                         "HowtoUseHelp1", "About1"}
                          << QStringList{"&Contents", "&Index", "&Procedures", "&Search for Help On...",
                                         "&Guided Tour", "&How to Use Help", "&About..."};
  }
  void menuTree() {
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    QFETCH(QStringList, captions);
    ShellFixture f;
    // The submenu is looked up by object name under the menu bar, so a renamed menu fails here and
    // not later.
    auto* m = f.form()->MainMenu1->findChild<QMenu*>(menu);
    QVERIFY(m != nullptr);
    QCOMPARE(m->title(), title);
    QStringList names, texts;
    for (const QAction* a : m->actions()) {
      names << a->objectName();
      // Separators are recorded as empty strings, so whatever text they carry cannot affect the
      // comparison.
      texts << (a->isSeparator() ? QString() : a->text());
      // Access keys only; the listening windows alone have a shortcut key as well.
      if (a->objectName() == "Tuner1") QCOMPARE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
      else if (a->objectName() == "ChordFinder1") QCOMPARE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
      else QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->objectName()));
    }
    QCOMPARE(names, items);
    QCOMPARE(texts, captions);
    QVERIFY(f.form()->N1->isSeparator());
  }

  void menuBar_hasThreeMenus_withAccessKeys() {
    ShellFixture f;
    QStringList titles;
    QList<QKeySequence> keys;
    for (const QAction* a : f.form()->MainMenu1->actions()) {
      titles << a->text();
      // mnemonic() gives Alt plus the letter after the ampersand, or an empty sequence when the
      // text has none, as "View" does.
      keys << QKeySequence::mnemonic(a->text());
    }
    QCOMPARE(titles, (QStringList{"&File", "View", "&Help"}));
    QCOMPARE(keys, (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_F), QKeySequence(),
                                        QKeySequence(Qt::ALT | Qt::Key_H)}));
    // A non-native bar stays a widget inside the form on every platform, so its actions exist as
    // children the tests can reach.
    QVERIFY(!f.form()->MainMenu1->isNativeMenuBar());
  }

  // --- help ---

  void helpAction_sendsItsCommandPair_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<THelpCommand>("command");
    QTest::addColumn<qint64>("data");
    QTest::newRow("Contents") << "Contents1" << hcContents << qint64(0);
    QTest::newRow("Index") << "Index1" << hcFinder << qint64(0);
    QTest::newRow("Search for Help On") << "SearchforHelpOn1" << hcPartialKey << qint64(0);
    // Guided Tour is the only help row with non-zero data: it asks for context 300 instead of a
    // plain command.
    QTest::newRow("Guided Tour") << "Guide1" << hcContext << qint64(300);
    QTest::newRow("How to Use Help") << "HowtoUseHelp1" << hcHelpOnHelp << qint64(0);
  }
  void helpAction_sendsItsCommandPair() {
    QFETCH(QString, action);
    QFETCH(THelpCommand, command);
    QFETCH(qint64, data);
    ShellFixture f;
    auto* item = f.form()->findChild<QAction*>(action);
    QVERIFY(item != nullptr);
    item->trigger();
    // Exactly one call must reach the help recorder, with both the command and its data matching.
    QCOMPARE(f.help.calls, (HelpCalls{{command, data}}));
    QVERIFY(f.dialogs.shown.empty());
  }

  void helpCommands_haveTheirNumbers() {
    // The numeric values are pinned, so any change to the enum's numbering fails here.
    QCOMPARE(int(hcContext), 1);
    QCOMPARE(int(hcContents), 3);
    QCOMPARE(int(hcHelpOnHelp), 4);
    QCOMPARE(int(hcFinder), 11);
    QCOMPARE(int(hcPartialKey), 261);
  }

  // Procedures exists in the menu, but triggering it sends no help command, shows no dialog and
  // opens no window.
  void procedures_doesNothing() {
    ShellFixture f;
    f.form()->Procedures1->trigger();
    QVERIFY(f.help.calls.empty());
    QVERIFY(f.dialogs.shown.empty());
    QCOMPARE(ShellFixture::VisibleWindows(), QStringList());
  }

  void f1_opensThePagesHelpContext_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("page");
    QTest::addColumn<qint64>("context");
    // The context comes from the page that holds the focused control: 305 for Note Sampler, 310
    // for FilePlayer, 315 for ChordRef.
    QTest::newRow("Memo1") << "Memo1" << "NoteSampler" << qint64(305);
    QTest::newRow("NoteBox") << "NoteBox" << "NoteSampler" << qint64(305);
    QTest::newRow("Sample") << "Sample" << "NoteSampler" << qint64(305);
    QTest::newRow("Edit1") << "Edit1" << "FilePlayer" << qint64(310);
    QTest::newRow("ComboBox1") << "ComboBox1" << "ChordRef" << qint64(315);
  }
  void f1_opensThePagesHelpContext() {
    QFETCH(QString, control);
    QFETCH(QString, page);
    QFETCH(qint64, context);
    ShellFixture f;
    TMain* form = f.form();
    // The page is selected first so the control is visible and can take focus.
    form->PageControl1->setCurrentWidget(form->findChild<QWidget*>(page));
    QVERIFY(ShowAndActivate(form));
    auto* target = form->findChild<QWidget*>(control);
    QVERIFY(target != nullptr);
    target->setFocus(Qt::TabFocusReason);
    // Focus may only settle after events are processed, so the check is retried until it holds.
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // Through the window, as the key arrives from the window system.
    QTest::keyClick(form->windowHandle(), Qt::Key_F1);
    QCOMPARE(f.help.calls, (HelpCalls{{hcContext, context}}));
  }

  // The tab bar belongs to the page control rather than to any page, so F1 there finds no page and
  // sends nothing.
  void f1_onThePageTabs_doesNothing() {
    ShellFixture f;
    TMain* form = f.form();
    QVERIFY(ShowAndActivate(form));
    QTabBar* tabs = form->PageControl1->tabBar();
    tabs->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tabs));
    QTest::keyClick(form->windowHandle(), Qt::Key_F1);
    QVERIFY(f.help.calls.empty());
  }

  // View > Tuner and View > Chord Finder show and hide their windows, from
  // the menu and by the shortcut in either window; the item's check follows
  // the window, also when the window is closed by itself; F1 in it asks for
  // the window's topic.
  void listeningItem_showsAndHidesItsWindow_checkFollowsIt_andF1OpensItsTopic_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<qint64>("topic");
    QTest::newRow("Tuner") << "Tuner1" << "Tuner" << int(Qt::Key_T) << int(Qt::ControlModifier)
                           << qint64(TTunerWindow::kHelpContext);
    // Ctrl+K alone deletes to the end of the line in a text field on X11.
    QTest::newRow("Chord Finder") << "ChordFinder1" << "ChordFinder" << int(Qt::Key_K)
                                  << int(Qt::ControlModifier | Qt::ShiftModifier) << qint64(TChordFinder::kHelpContext);
  }
  void listeningItem_showsAndHidesItsWindow_checkFollowsIt_andF1OpensItsTopic() {
    QFETCH(QString, item);
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(qint64, topic);
    ShellFixture f;
    TMain* form = f.form();
    auto* action = form->findChild<QAction*>(item);
    QWidget* side = nullptr;
    // Side windows are found among the top-level widgets by object name; if several matched, the
    // last one would win.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == window) side = w;
    QVERIFY(action != nullptr && side != nullptr);
    // Each item starts checkable and unchecked, with its window hidden.
    QVERIFY(!side->isVisible() && !action->isChecked() && action->isCheckable());
    action->trigger();
    QVERIFY(side->isVisible());
    QVERIFY(action->isChecked());
    // Closing the window by itself, not through the menu, must still clear the item's check.
    side->close();
    QVERIFY(!side->isVisible());
    QVERIFY(!action->isChecked());

    // The shortcut works with the keyboard in the notes list, a text field.
    QVERIFY(ShowAndActivate(form));
    // Memo1 is a text field that could swallow the key, so the shortcut is proved to work over it.
    form->Memo1->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Memo1));
    QTest::keyClick(form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(side->isVisible());
    QVERIFY(action->isChecked());
    // The side window is activated so that F1 and the shortcut are delivered to it rather than to
    // the control form.
    QVERIFY(ShowAndActivate(side));
    QTest::keyClick(side->windowHandle(), Qt::Key_F1);
    // Exactly one call: showing and hiding the window sent no help, and F1 asks for the window's
    // own topic.
    QCOMPARE(f.help.calls, (HelpCalls{{hcContext, topic}}));
    // The same shortcut, pressed in the side window, hides it again.
    QTest::keyClick(side->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!side->isVisible());
    QVERIFY(!action->isChecked());
  }

  // --- About ---

  void about_isModal_andReopens_data() {
    QTest::addColumn<QString>("closeBy");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("close box") << "close";
  }
  void about_isModal_andReopens() {
    QFETCH(QString, closeBy);
    ShellFixture f;
    f.form()->show();
    // Three rounds prove the box opens again after each way of closing it.
    for (int round = 0; round < 3; ++round) {
      // trigger() blocks inside the About box's modal loop, so the checks run from WhileModal's
      // timer inside that loop.
      WhileModal([&] { f.form()->About1->trigger(); },
                 [&](QWidget* modal) {
                   QCOMPARE(modal, static_cast<QWidget*>(AboutBox));
                   QVERIFY(AboutBox->isModal());
                   QCOMPARE(AboutBox->windowTitle(), QString("About"));
                   QCOMPARE(AboutBox->size(), QSize(520, 232));
                   // centred on the screen
                   const QPoint offCentre =
                       AboutBox->geometry().center() - AboutBox->screen()->availableGeometry().center();
                   // Centring allows two pixels of rounding in total, so an offset of (1,1) passes
                   // and (2,1) fails.
                   QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QString("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
                   QCOMPARE(AboutBox->OKButton->text(), QString("OK"));
                   // OK being the default button is what lets the Enter round close the box.
                   QVERIFY(AboutBox->OKButton->isDefault());
                   QCOMPARE(AboutBox->ProductName->text(), QString("Tavro for Windows"));
                   QCOMPARE(AboutBox->Version->text(), QString("Version 1.5"));
                   if (closeBy == "ok") QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
                   if (closeBy == "enter") QTest::keyClick(AboutBox, Qt::Key_Return);
                   if (closeBy == "close") AboutBox->close();
                 });
      // Once trigger() returns, the modal loop has ended and the box must be hidden.
      QVERIFY(!AboutBox->isVisible());
    }
    QVERIFY(f.help.calls.empty());
  }

  // --- Exit ---

  void closing_endsTheProgram_onlyForTheControlForm_data() {
    QTest::addColumn<bool>("exitItem");     // File > Exit, else the close box
    QTest::addColumn<bool>("sidesClosed");  // the side windows were closed first
    QTest::newRow("Exit, side windows open") << true << false;
    QTest::newRow("Exit, side windows closed") << true << true;
    QTest::newRow("close box, side windows open") << false << false;
    QTest::newRow("close box, side windows closed") << false << true;
  }
  void closing_endsTheProgram_onlyForTheControlForm() {
    QFETCH(bool, exitItem);
    QFETCH(bool, sidesClosed);
    ShellFixture f;
    // The spy counts Closed signals, which must come exactly once for the control form.
    QSignalSpy closed(f.form(), &TMain::Closed);
    f.form()->show();
    Fretboard->show();
    AudioInput->show();
    bool runningAfterSides = false;
    // After 20 ms the side windows are closed, or left open, by the row's choice; the loop must
    // survive either case.
    QTimer::singleShot(20, [&] {
      if (sidesClosed) {
        Fretboard->close();
        AudioInput->close();
      }
    });
    // The flag set at 300 ms proves the loop was still running after the side windows were
    // handled.
    QTimer::singleShot(300, [&] {
      runningAfterSides = true;
      if (exitItem)
        f.form()->Exit1->trigger();
      else
        f.form()->close();
    });
    // A watchdog makes exec return 99 instead of hanging, so a loop that never ends fails the
    // comparison below.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });  // the loop did not end
    // A return of 0 means the loop ended normally, caused by closing the control form.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(runningAfterSides);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!f.form()->isVisible());
  }

  void closingSideWindows_doesNotCloseTheControlForm() {
    ShellFixture f;
    QSignalSpy closed(f.form(), &TMain::Closed);
    f.form()->show();
    Fretboard->show();
    Fretboard->close();
    AudioInput->show();
    AudioInput->close();
    // Waiting lets posted events run, so a deferred close or quit would show up in the checks
    // below.
    QTest::qWait(50);
    QCOMPARE(closed.count(), 0);
    QVERIFY(f.form()->isVisible());
    // With WA_QuitOnClose cleared, Qt does not quit the application when these windows close.
    QVERIFY(!Fretboard->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!AudioInput->testAttribute(Qt::WA_QuitOnClose));
  }
};

TAVRO_APP_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
