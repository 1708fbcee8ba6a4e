// The real program binary on a real X server (Xvfb on a free display): it
// starts in the staged data folder, shows one top-level window titled
// "Control Form" (the splash form gone, the side windows hidden), and ends
// with exit code 0 when that window is asked to close the way a window
// manager asks (WM_DELETE_WINDOW). Every wait has a deadline; the program
// and the server are killed at the end whatever happened.
#include <QFileInfo>
#include <QMultiMap>
#include <QRegularExpression>
#include <QTest>
#include <cstring>

#include <xcb/xcb.h>

#include "tests/app/XSession.h"

using xsession::PollUntil;
using xsession::Run;

namespace {

// Top-level windows of the display by name: name -> ids (hex).
QMultiMap<QString, QString> TopLevelWindows(const QString& display) {
  QMultiMap<QString, QString> windows;
  const QString tree = Run("xwininfo", {"-display", display, "-root", "-children"});
  static const QRegularExpression line("^\\s*(0x[0-9a-f]+) \"([^\"]*)\"", QRegularExpression::MultilineOption);
  for (auto m = line.globalMatch(tree); m.hasNext();) {
    const auto match = m.next();
    windows.insert(match.captured(2), match.captured(1));
  }
  return windows;
}

bool IsViewable(const QString& display, const QString& id) {
  return Run("xwininfo", {"-display", display, "-id", id}).contains("Map State: IsViewable");
}

// Asks a window to close as a window manager does: a WM_PROTOCOLS client
// message carrying WM_DELETE_WINDOW.
bool SendDeleteWindow(const QString& display, const QString& id) {
  xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return a;
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(id.toUInt(nullptr, 16));
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  const xcb_void_cookie_t sent = xcb_send_event_checked(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                                        reinterpret_cast<const char*>(&event));
  xcb_generic_error_t* error = xcb_request_check(c, sent);
  const bool ok = error == nullptr && event.type != xcb_atom_t{XCB_ATOM_NONE};
  free(error);
  xcb_disconnect(c);
  return ok;
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void program_showsTheControlForm_andEndsWhenItCloses() {
    const QString program = qEnvironmentVariable("TAVRO_PROGRAM");
    const QString dataDir = qEnvironmentVariable("TAVRO_BINARY_DIR") + "/share/tavro";
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    QVERIFY2(QFileInfo(dataDir + "/Notes.dat").isFile(), qPrintable(dataDir));

    xsession::TXSession session;
    const QString error = session.Start(false);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString display = session.Display();
    QProcess& tavro = session.Program();
    const bool started = session.StartProgram(program, dataDir).isEmpty();

    QString controlForm;
    QMultiMap<QString, QString> windows;
    const bool shown = started && PollUntil(
                                      [&] {
                                        windows = TopLevelWindows(display);
                                        for (const QString& id : windows.values("Control Form"))
                                          if (IsViewable(display, id)) controlForm = id;
                                        return !controlForm.isEmpty() || tavro.state() == QProcess::NotRunning;
                                      },
                                      60000) &&
                       !controlForm.isEmpty();
    QStringList viewable;
    if (shown) {
      QTest::qWait(500);  // let start-up settle: nothing else may appear
      windows = TopLevelWindows(display);
      for (auto it = windows.cbegin(); it != windows.cend(); ++it)
        if (!it.key().isEmpty() && IsViewable(display, it.value())) viewable << it.key();
    }
    const bool asked = shown && SendDeleteWindow(display, controlForm);
    const bool ended = asked && tavro.waitForFinished(30000);
    const int exitCode = tavro.exitCode();
    const QProcess::ExitStatus exitStatus = tavro.exitStatus();
    xsession::Stop(tavro);
    const QString errors = QString::fromLocal8Bit(tavro.readAllStandardError());

    QVERIFY2(started, "the program did not start");
    QVERIFY2(shown, qPrintable("no viewable \"Control Form\" window; windows: " + windows.keys().join(", ") +
                               "\nstderr:\n" + errors));
    QCOMPARE(viewable, QStringList{"Control Form"});
    QVERIFY2(asked, "WM_DELETE_WINDOW could not be sent");
    QVERIFY2(ended, qPrintable("the program did not end after its control form closed\nstderr:\n" + errors));
    QCOMPARE(exitStatus, QProcess::NormalExit);
    QVERIFY2(exitCode == 0, qPrintable(QString("exit code %1\nstderr:\n%2").arg(exitCode).arg(errors)));
    QVERIFY2(!errors.contains("Sanitizer"), qPrintable(errors));
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
