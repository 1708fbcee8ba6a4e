#include "scan/ScanInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tavro {

TScanInput::TScanInput(TScanInput&& other) noexcept
    : Name(std::move(other.Name)), Path(std::move(other.Path)), Fd(other.Fd), Stream(other.Stream),
      ownsFd_(other.ownsFd_) {
  other.Fd = -1;
  other.ownsFd_ = false;
}

TScanInput::~TScanInput() {
  if (ownsFd_ && Fd >= 0) close(Fd);
}

bool WaitReadable(int fd, int waitMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left > 0 ? left : 0));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the read will tell what is wrong
  }
}

std::optional<TScanInput> OpenScanInput(const std::string& name, int waitMs, std::string& why) {
  const bool standardInput = name == "-";
  // Without O_NONBLOCK, opening a FIFO would wait for a writer for good.
  const int fd = standardInput ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  TScanInput input(name, "", fd, false, !standardInput);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
    return std::nullopt;
  }
  input.Stream = !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
  if (!standardInput && !input.Stream) input.Path = name;
  if (input.Stream && !WaitReadable(fd, waitMs)) {
    why = "nothing arrived within " + std::to_string(waitMs / 1000) + " s";
    return std::nullopt;
  }
  if (!standardInput) {
    // Our own descriptor: blocking reads from here on (a FIFO has its writer
    // by then); the decoders bound their waits themselves.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      why = std::strerror(errno);
      return std::nullopt;
    }
  }
  return input;
}

}  // namespace tavro
