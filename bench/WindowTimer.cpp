// window-timer: how long a program takes from its start until a top-level
// window with a given title is on screen (mapped), on the X server DISPLAY
// names. Used by bench_startup to time Tavro and its peer alike.
//
//   window-timer TITLE TIMEOUT_MS PROGRAM [ARGS...]
//
// Listens for windows mapped on the root (no window manager: top-level
// windows are the root's children), starts the program, and prints
// "<ms> <cpu_ms>": the wall time until a window titled TITLE was mapped
// and the program's CPU time (user + system) by then. The program is ended
// (SIGTERM, then SIGKILL) afterwards. Exit 1 on time-out or failure.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
  if (!reply) return {};
  std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  free(reply);
  return value;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(reply);
  return atom;
}

// The CPU time of pid and its reaped children so far, in ms (/proc/PID/stat).
long CpuMs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the name: state is field 3; utime 14, stime 15.
  long fields[16] = {};
  const char* p = text.c_str() + close + 2;
  for (int field = 3; field <= 15 && *p; ++field) {
    if (field >= 14) fields[field] = std::strtol(p, nullptr, 10);
    p = std::strchr(p, ' ');
    if (!p) break;
    ++p;
  }
  return (fields[14] + fields[15]) * 1000 / sysconf(_SC_CLK_TCK);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: window-timer TITLE TIMEOUT_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string title = argv[1];
  const auto timeout = std::chrono::milliseconds(std::atol(argv[2]));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "window-timer: cannot connect to the X server\n");
    return 1;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
  xcb_flush(c);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // The program's own output would mix with the figures.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  long shownMs = -1, cpuMs = -1;
  while (shownMs < 0 && std::chrono::steady_clock::now() - start < timeout) {
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (!event) {
      if (waitpid(child, nullptr, WNOHANG) == child) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
      // Both programs set their title before they map the window.
      const std::string name = Property(c, map->window, netName);
      if (name == title || Property(c, map->window, XCB_ATOM_WM_NAME) == title) {
        shownMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        cpuMs = CpuMs(child);
      }
    }
    free(event);
  }
  kill(child, SIGTERM);
  for (int i = 0; i < 200 && waitpid(child, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (waitpid(child, nullptr, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  xcb_disconnect(c);
  if (shownMs < 0) {
    std::fprintf(stderr, "window-timer: no window \"%s\" within %ld ms\n", title.c_str(), static_cast<long>(timeout.count()));
    return 1;
  }
  std::printf("%ld %ld\n", shownMs, cpuMs);
  return 0;
}
