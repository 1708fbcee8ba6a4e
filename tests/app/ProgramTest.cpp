// The real program binary on a real X server (Xvfb on a free display): it
// starts in the staged data folder, shows one top-level window titled
// "Control Form" (the splash form gone, the side windows hidden), and ends
// with exit code 0 when that window is asked to close the way a window
// manager asks (WM_DELETE_WINDOW). Every wait has a deadline; the program
// and the server are killed at the end whatever happened.
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMultiMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include <xcb/xcb.h>

namespace {

// Waits until done() or the deadline; true when done() came true.
template <typename Done>
bool PollUntil(Done done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (done()) return true;
    QTest::qWait(100);
  }
  return done();
}

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(2000);
    return {};
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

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

void Stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(3000);
  }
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

    // The X server picks a free display and tells its number on stdout.
    QProcess xvfb;
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    QVERIFY2(xvfb.waitForStarted(5000), "Xvfb cannot start: install xvfb");
    QString display;
    const bool hasDisplay = PollUntil(
        [&] {
          const QString out = QString::fromLatin1(xvfb.readAllStandardOutput()).trimmed();
          if (!out.isEmpty()) display = ":" + out;
          return !display.isEmpty() || xvfb.state() == QProcess::NotRunning;
        },
        15000);
    if (!hasDisplay || display.isEmpty()) {
      Stop(xvfb);
      QFAIL(qPrintable("Xvfb gave no display: " + QString::fromLocal8Bit(xvfb.readAllStandardError())));
    }

    QTemporaryDir home;  // the help collection and other per-user files go here
    QProcess tavro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    tavro.setProcessEnvironment(env);
    tavro.setWorkingDirectory(dataDir);
    tavro.setProgram(program);
    tavro.start();
    const bool started = tavro.waitForStarted(10000);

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
    Stop(tavro);
    const QString errors = QString::fromLocal8Bit(tavro.readAllStandardError());
    Stop(xvfb);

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
