#pragma once
// A private X server (Xvfb on a free display), optionally with a real window
// manager (openbox) on it, and the real program started on it in the staged
// data folder; plus what the program tests read back from the server: the
// windows by title, a window's client geometry and frame extents as the
// window manager set them, and its pixels. Every wait has a deadline; the
// destructor ends the program, the window manager and the server, in that
// order, whatever happened. Used by tests/app/ProgramTest.cpp,
// tests/app/WindowManagerTest.cpp and tests/app/HiDpiTest.cpp.
#include <QDeadlineTimer>
#include <QImage>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace xsession {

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

// Runs a short command; its standard output, or empty when it failed to end
// within 10 s (it is killed then).
inline QString Run(const QString& program, const QStringList& args, const QString& display = {}) {
  QProcess p;
  if (!display.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
  }
  p.start(program, args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(2000);
    return {};
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline void Stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(3000);
  }
}

class TXSession {
 public:
  TXSession() = default;
  TXSession(const TXSession&) = delete;
  TXSession& operator=(const TXSession&) = delete;
  ~TXSession() {
    Stop(program_);
    Stop(windowManager_);
    if (connection_) xcb_disconnect(connection_);
    Stop(server_);
  }

  // Starts the X server (screen pixels, 24 bits) and, when windowManager,
  // openbox on it, waiting until openbox manages the screen. Empty on
  // success, else what went wrong.
  QString Start(bool windowManager, QSize screen = {1024, 768}) {
    const QString size = QString("%1x%2x24").arg(screen.width()).arg(screen.height());
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp"});
    if (!server_.waitForStarted(5000)) return "Xvfb cannot start: install xvfb (scripts/setup.sh)";
    const bool hasDisplay = PollUntil(
        [&] {
          const QString out = QString::fromLatin1(server_.readAllStandardOutput()).trimmed();
          if (!out.isEmpty()) display_ = ":" + out;
          return !display_.isEmpty() || server_.state() == QProcess::NotRunning;
        },
        15000);
    if (!hasDisplay || display_.isEmpty())
      return "Xvfb gave no display: " + QString::fromLocal8Bit(server_.readAllStandardError());
    connection_ = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection_)) return "cannot connect to " + display_;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    if (!windowManager) return {};

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.filePath("config"));  // openbox's default settings
    windowManager_.setProcessEnvironment(env);
    windowManager_.start("openbox", {"--sm-disable"});
    if (!windowManager_.waitForStarted(5000)) return "openbox cannot start: install openbox (scripts/setup.sh)";
    const bool managing = PollUntil(
        [&] { return WindowManagerName().has_value() || windowManager_.state() == QProcess::NotRunning; }, 15000);
    if (!managing || windowManager_.state() == QProcess::NotRunning)
      return "openbox does not manage the screen: " + QString::fromLocal8Bit(windowManager_.readAllStandardError());
    return {};
  }

  // Starts program in dataDir with a private home and the variables of
  // extra (e.g. QT_SCALE_FACTOR) added; empty on success.
  QString StartProgram(const QString& program, const QString& dataDir, const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert("DISPLAY", display_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home_.path());
    env.insert("XDG_DATA_HOME", home_.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    env.insert("XDG_CACHE_HOME", home_.filePath("cache"));
    program_.setProcessEnvironment(env);
    program_.setWorkingDirectory(dataDir);
    program_.setProgram(program);
    program_.start();
    return program_.waitForStarted(10000) ? QString() : "the program did not start";
  }

  QProcess& Program() { return program_; }
  const QString& Display() const { return display_; }
  xcb_connection_t* Connection() const { return connection_; }

  // The name the running window manager gives itself (_NET_SUPPORTING_WM_CHECK
  // then _NET_WM_NAME), or nothing while none manages the screen.
  std::optional<QString> WindowManagerName() const {
    const std::optional<std::uint32_t> check = Cardinal(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (!check) return std::nullopt;
    return Text(*check, "_NET_WM_NAME");
  }

  // The viewable window whose title is title (as xdotool finds it), or 0.
  xcb_window_t FindWindow(const QString& title) const {
    const QString ids = Run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}, display_);
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) return static_cast<xcb_window_t>(id.toUInt());
    return 0;
  }

  // Waits up to timeoutMs for a viewable window titled title; 0 when none
  // came or the program ended.
  xcb_window_t WaitForWindow(const QString& title, int timeoutMs) {
    xcb_window_t found = 0;
    PollUntil(
        [&] {
          found = FindWindow(title);
          return found != 0 || program_.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
  }

  // The client area's size (pixels) as the server has it.
  QSize ClientSize(xcb_window_t window) const {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    const QSize size = g ? QSize(g->width, g->height) : QSize();
    std::free(g);
    return size;
  }

  // The frame the window manager put around window, as it announces it in
  // _NET_FRAME_EXTENTS (left, top, right, bottom); zero without one.
  QMargins FrameExtents(xcb_window_t window) const {
    const std::optional<std::vector<std::uint32_t>> v = Cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (!v || v->size() != 4) return {};
    return QMargins(static_cast<int>((*v)[0]), static_cast<int>((*v)[2]), static_cast<int>((*v)[1]),
                    static_cast<int>((*v)[3]));
  }

  // The outer size: client plus frame.
  QSize OuterSize(xcb_window_t window) const {
    const QMargins f = FrameExtents(window);
    return ClientSize(window).grownBy(f);
  }

  // The window's client area as it is on the screen now (RGB32); null when
  // the server cannot give it (e.g. the window reaches past the screen).
  QImage Grab(xcb_window_t window) const {
    const QSize size = ClientSize(window);
    if (size.isEmpty()) return {};
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(size.width()),
                      static_cast<std::uint16_t>(size.height()), ~0u),
        nullptr);
    if (!r) return {};
    QImage image;
    const int length = xcb_get_image_data_length(r);
    if (r->depth == 24 && length == size.width() * size.height() * 4) {
      // 32 bits a pixel, blue green red unused: QImage's RGB32 on this machine.
      image = QImage(xcb_get_image_data(r), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32).copy();
    }
    std::free(r);
    return image;
  }

 private:
  xcb_atom_t Atom(const char* name) const {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
  }

  std::optional<std::vector<std::uint32_t>> Cardinals(xcb_window_t window, const char* name, xcb_atom_t type) const {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, Atom(name), type, 0, 16), nullptr);
    std::optional<std::vector<std::uint32_t>> values;
    if (r && r->format == 32 && r->type == type && xcb_get_property_value_length(r) > 0) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
      values.emplace(data, data + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return values;
  }

  std::optional<std::uint32_t> Cardinal(xcb_window_t window, const char* name, xcb_atom_t type) const {
    const auto v = Cardinals(window, name, type);
    if (!v || v->empty()) return std::nullopt;
    return v->front();
  }

  std::optional<QString> Text(xcb_window_t window, const char* name) const {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::optional<QString> text;
    if (r && r->format == 8)
      text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    std::free(r);
    return text;
  }

  QTemporaryDir home_;  // per-user files of the program and of openbox
  QProcess server_;
  QProcess windowManager_;
  QProcess program_;
  QString display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

}  // namespace xsession
