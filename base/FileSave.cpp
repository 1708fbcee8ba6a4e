#include "base/FileSave.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro {
namespace {

using Clock = std::chrono::steady_clock;

// errno's value for a write that made no progress for the stall limit.
constexpr int kStalled = ETIMEDOUT;

TSaveOutcome Failed(TSaveWay way, std::string reason) { return {false, way, std::move(reason)}; }
TSaveOutcome FailedErrno(TSaveWay way, int error) { return Failed(way, std::strerror(error)); }

// An open descriptor, closed once; Close() gives close's own error.
class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // 0, or the errno of close (which reports late write errors on some file
  // systems). The descriptor is gone either way.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

// Holds SIGPIPE back from this thread while it lives and takes back the
// SIGPIPE a write raised, so writing to a FIFO whose reader went away gives
// EPIPE instead of ending the program.
class TNoSigpipe {
 public:
  TNoSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
  }
  TNoSigpipe(const TNoSigpipe&) = delete;
  TNoSigpipe& operator=(const TNoSigpipe&) = delete;
  ~TNoSigpipe() {
    if (!pendingBefore_) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool pendingBefore_ = false;
};

// Writes every byte at the descriptor's position. A descriptor that takes
// nothing (a full pipe, a non-blocking device) is waited for with poll until
// stallLimit has passed without progress. 0, or the errno (kStalled).
int WriteAll(int fd, std::string_view bytes, std::chrono::milliseconds stallLimit) {
  std::size_t done = 0;
  auto lastProgress = Clock::now();
  while (done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 20);
    const ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      lastProgress = Clock::now();
      continue;
    }
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stallLimit - (Clock::now() - lastProgress));
    if (left.count() <= 0) return kStalled;
    pollfd wanted{fd, POLLOUT, 0};
    if (::poll(&wanted, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) return errno;
    // Ready, an error or a hang-up: the next write tells which.
  }
  return 0;
}

std::string WriteFailure(int error, std::chrono::milliseconds stallLimit) {
  if (error == kStalled)
    return "nothing took the bytes for " + std::to_string(stallLimit.count()) + " ms";
  return std::strerror(error);
}

bool IsDenied(int error) { return error == EACCES || error == EPERM; }

// The folder part and the name part of path ("." for a bare name).
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Creates a temporary file beside target, named after it (hidden, with a
// random ending), mode 0666 less the umask. The descriptor, or -1 with errno.
int CreateTemporary(const std::string& target, std::string* name) {
  const auto [folder, base] = SplitPath(target);
  // Long names are cut so that the temporary's name stays within NAME_MAX.
  const std::string stem = folder + "/." + base.substr(0, std::min<std::size_t>(base.size(), 200)) + ".";
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = stem;
    for (int i = 0; i < 8; ++i) *name += kDigits[random() % (sizeof kDigits - 1)];
    *name += ".part";
    const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The safe save: a complete temporary file renamed over target. old: the
// target's status, or null for a new name. *denied is set when the folder
// refused the temporary file or the rename for want of permission (the
// caller may then write in place).
TSaveOutcome Replace(const std::string& target, const struct stat* old, std::string_view bytes,
                     std::chrono::milliseconds stallLimit, bool* denied) {
  constexpr TSaveWay way = TSaveWay::Replace;
  std::string temporary;
  TFd fd(CreateTemporary(target, &temporary));
  if (!fd.Valid()) {
    const int error = errno;
    *denied = IsDenied(error);
    return FailedErrno(way, error);
  }
  auto fail = [&](const std::string& reason) {
    ::unlink(temporary.c_str());
    return Failed(way, reason);
  };
  if (old != nullptr) {
    // The replacement keeps the old file's owner (where allowed) and mode.
    if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) && ::fchown(fd.Get(), old->st_uid, old->st_gid) != 0) {
      // Not allowed to give it away: it stays the process's own.
    }
    if (::fchmod(fd.Get(), old->st_mode & 07777) != 0) return fail(std::strerror(errno));
  }
  if (const int error = WriteAll(fd.Get(), bytes, stallLimit); error != 0) return fail(WriteFailure(error, stallLimit));
  if (::fsync(fd.Get()) != 0) return fail(std::strerror(errno));
  if (const int error = fd.Close(); error != 0) return fail(std::strerror(error));
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    *denied = IsDenied(error);
    return fail(std::strerror(error));
  }
  // The rename itself reaches the disk with the folder's entries.
  const TFd folder(::open(SplitPath(target).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Valid() && ::fsync(folder.Get()) != 0) {
    // The file is in place; a folder that cannot be flushed changes nothing.
  }
  return {true, way, {}};
}

// Writes into target itself. create: make the file when it is missing (a
// symbolic link that points nowhere yet).
TSaveOutcome InPlace(const std::string& target, std::string_view bytes, std::chrono::milliseconds stallLimit,
                     bool create) {
  constexpr TSaveWay way = TSaveWay::InPlace;
  // Non-blocking: opening a FIFO nobody reads from fails (ENXIO) instead of
  // waiting for a reader.
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
  TFd fd(::open(target.c_str(), flags, 0666));
  if (!fd.Valid()) {
    const int error = errno;
    struct stat st {};
    if (error == ENXIO && ::stat(target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
      return Failed(way, "it is a FIFO that nothing reads from");
    return FailedErrno(way, error);
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return FailedErrno(way, errno);
  if (S_ISBLK(st.st_mode)) return Failed(way, "it is a block device, which a save never overwrites");
  const bool regular = S_ISREG(st.st_mode);
  if (regular && !bytes.empty()) {
    // Room for every byte first: on a full disk the file stays as it was.
    // File systems that cannot reserve are written to all the same.
    if (::fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
      return FailedErrno(way, errno);
  }
  TNoSigpipe noSigpipe;
  if (const int error = WriteAll(fd.Get(), bytes, stallLimit); error != 0)
    return Failed(way, WriteFailure(error, stallLimit));
  if (regular) {
    if (::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) return FailedErrno(way, errno);
    if (::fsync(fd.Get()) != 0) return FailedErrno(way, errno);
  }
  if (const int error = fd.Close(); error != 0 && regular) return FailedErrno(way, error);
  return {true, way, {}};
}

}  // namespace

TSaveOutcome SaveFileBytes(const std::string& path, std::string_view bytes, std::chrono::milliseconds stallLimit) {
  if (path.empty()) return FailedErrno(TSaveWay::Replace, ENOENT);
  // A symbolic link: its target is what gets saved; the link stays.
  std::string target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    } else if (errno == ENOENT) {
      return InPlace(path, bytes, stallLimit, /*create=*/true);
    } else {
      return FailedErrno(TSaveWay::Replace, errno);
    }
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return FailedErrno(TSaveWay::Replace, errno);
    bool denied = false;
    return Replace(target, nullptr, bytes, stallLimit, &denied);  // a new name
  }
  if (S_ISDIR(st.st_mode)) return FailedErrno(TSaveWay::Replace, EISDIR);
  if (S_ISBLK(st.st_mode)) return Failed(TSaveWay::InPlace, "it is a block device, which a save never overwrites");
  if (!S_ISREG(st.st_mode)) return InPlace(target, bytes, stallLimit, false);
  // A file the process may not write is not replaced behind its back.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return FailedErrno(TSaveWay::Replace, errno);
  if (st.st_nlink > 1) return InPlace(target, bytes, stallLimit, false);
  bool denied = false;
  TSaveOutcome replaced = Replace(target, &st, bytes, stallLimit, &denied);
  if (!replaced.Ok && denied) return InPlace(target, bytes, stallLimit, false);
  return replaced;
}

}  // namespace tavro
