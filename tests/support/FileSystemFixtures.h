#pragma once
// Real file-system situations for the tests of saving and of the help
// collection, without Qt:
// - SmallTmpfs: a real tmpfs of a few pages, mounted by the test in a mount
//   namespace of its own (made once per process and kept private, so the
//   mount never shows outside the test and is gone with the process even
//   when the test is killed), that Fill() fills up;
// - LockedFolder: a folder where no file can be created or removed;
// - NoDacOverride: root loses its right to ignore file modes while it lives;
// - FifoReader: a thread at the reading end of a FIFO.
// Each says why when the machine cannot do it (Available() false and
// Why()), so that a test can skip with that reason. CI runs as root.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace tavro_test {

class SmallTmpfs {
 public:
  // size: the file system's size in bytes (rounded up to whole pages).
  explicit SmallTmpfs(std::size_t size) {
    if (const std::string why = PrivateMounts(); !why.empty()) {
      why_ = why;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-tmpfs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      why_ = std::string("mkdtemp: ") + std::strerror(errno);
      return;
    }
    path_ = pattern;
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    if (::mount("tavro-test", path_.c_str(), "tmpfs", MS_NOSUID, options.c_str()) != 0) {
      why_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  ~SmallTmpfs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  bool Available() const { return mounted_; }
  std::string Why() const { return why_; }
  std::string Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Writes the file "filler" until the file system is full; true when the
  // disk said "No space left on device".
  bool Fill() const {
    const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string page(4096, 'f');
    bool full = false;
    for (int i = 0; i < 1 << 16 && !full; ++i) {
      if (::write(fd, page.data(), page.size()) < 0) full = errno == ENOSPC;
    }
    // Single bytes into whatever part of a page is left.
    for (int i = 0; i < 4096 && full; ++i) {
      if (::write(fd, "f", 1) < 0) break;
    }
    ::close(fd);
    return full;
  }

 private:
  // Moves the process into a mount namespace of its own, once, with every
  // mount private. Empty, or why not.
  static std::string PrivateMounts() {
    static const std::string why = [] {
      if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
      if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making mounts private: ") + std::strerror(errno);
      return std::string();
    }();
    return why;
  }
  std::string path_;
  std::string why_;
  bool mounted_ = false;
};

// A folder in which nobody may create or remove files while this lives:
// mode 0555 for an ordinary user; for root, who ignores modes, the file
// system's immutable flag. The files in it stay writable.
class LockedFolder {
 public:
  explicit LockedFolder(std::string path) : path_(std::move(path)) {
    if (::geteuid() != 0) {
      locked_ = ::chmod(path_.c_str(), 0555) == 0;
      if (!locked_) why_ = std::strerror(errno);
      return;
    }
    SetImmutable(true);
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;
  ~LockedFolder() { Unlock(); }
  void Unlock() {
    if (!locked_) return;
    if (::geteuid() != 0)
      ::chmod(path_.c_str(), 0755);
    else
      SetImmutable(false);
    locked_ = false;
  }
  bool Available() const { return locked_; }
  std::string Why() const { return "this file system cannot lock a folder against root (" + why_ + ")"; }

 private:
  void SetImmutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      why_ = std::strerror(errno);
      return;
    }
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
        locked_ = on;
      else
        why_ = std::strerror(errno);
    } else {
      why_ = std::strerror(errno);
    }
    ::close(fd);
  }
  std::string path_;
  std::string why_;
  bool locked_ = false;
};

// While it lives, the calling thread (and the threads it starts) obeys file
// modes as an ordinary user does: root drops CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH from its effective set and takes them back at the
// end. Nothing to do for an ordinary user.
class NoDacOverride {
 public:
  NoDacOverride() {
    if (::geteuid() != 0) return;
    if (!Get()) return;
    saved_ = data_[0].effective;
    data_[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = Set();
  }
  NoDacOverride(const NoDacOverride&) = delete;
  NoDacOverride& operator=(const NoDacOverride&) = delete;
  ~NoDacOverride() {
    if (!dropped_) return;
    data_[0].effective = saved_;
    Set();
  }
  // False when root could not drop the rights.
  bool Available() const { return ::geteuid() != 0 || dropped_; }

 private:
  bool Get() {
    header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header_, data_) == 0;
  }
  bool Set() { return ::syscall(SYS_capset, &header_, data_) == 0; }
  __user_cap_header_struct header_{};
  __user_cap_data_struct data_[2]{};
  std::uint32_t saved_ = 0;
  bool dropped_ = false;
};

// Holds the reading end of a FIFO open from a thread of its own, so that a
// writer can open it, and reads what comes (Behaviour::Read) until the
// writer closes, or holds it without reading a byte (Hold), or closes it
// again at once after the writer came (CloseAtOnce). Every wait ends after
// 10 s.
class FifoReader {
 public:
  enum class Behaviour { Read, Hold, CloseAtOnce };
  FifoReader(const std::string& fifo, Behaviour behaviour) : behaviour_(behaviour) {
    fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() { Finish(); }
  bool Opened() const { return fd_ >= 0; }
  // Waits for the thread (at most its 10 s) and gives what it read.
  std::string Finish() {
    stop_ = behaviour_ == Behaviour::Hold;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return bytes_;
  }

 private:
  void Run() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char chunk[65536];
    while (std::chrono::steady_clock::now() < deadline && !stop_) {
      if (behaviour_ == Behaviour::Hold) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      if (behaviour_ == Behaviour::CloseAtOnce) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n > 0) bytes_.append(chunk, static_cast<std::size_t>(n));
      if (n == 0) return;  // the writer closed
    }
  }
  Behaviour behaviour_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::string bytes_;
  std::thread thread_;
};

}  // namespace tavro_test
