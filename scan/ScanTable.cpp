/*
 * Reads a note table whole under a 1 MiB cap, waiting a bounded time per read on anything but a
 * regular file, and warns about its shape. A regular file is refused up front by its stat size;
 * other sources are counted as their bytes arrive. TFd closes the descriptor on every return.
 */
#include "scan/ScanTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sampler/NoteTable.h"
#include "scan/ScanInput.h"
#include "scan/ScanReport.h"

namespace tavro {
namespace {

constexpr const char* kTooLarge = "larger than 1 MiB, which no note table is";

struct TFd {
  int fd;
  ~TFd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::optional<std::string> ReadNoteTableFile(const std::string& path, int waitMs, std::string& why) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer for good.
  const TFd file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat st {};
  if (file.fd < 0 || fstat(file.fd, &st) != 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  // open succeeds on a directory, so its error is set here by hand.
  if (S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
    return std::nullopt;
  }
  const bool regular = S_ISREG(st.st_mode);
  if (regular && static_cast<unsigned long long>(st.st_size) > kMaxNoteTableBytes) {
    why = kTooLarge;
    return std::nullopt;
  }
  std::string bytes;
  char chunk[16384];
  for (;;) {
    // A pipe, FIFO or device is polled before each read so that a silent writer cannot hold the
    // scan forever.
    if (!regular && !WaitReadable(file.fd, waitMs)) {
      // waitMs shows in whole seconds: 2500 ms reads as 2 s.
      why = "nothing arrived within " + std::to_string(waitMs / 1000) + " s";
      return std::nullopt;
    }
    const ssize_t n = read(file.fd, chunk, sizeof chunk);
    if (n < 0) {
      // EAGAIN from the non-blocking descriptor sends the loop back to waiting.
      if (errno == EINTR || errno == EAGAIN) continue;
      why = std::strerror(errno);
      return std::nullopt;
    }
    // An empty file gives an empty string, not nothing.
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxNoteTableBytes) {
      why = kTooLarge;
      return std::nullopt;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

void WarnAboutNoteTable(const std::string& path, const std::string& bytes) {
  const TNoteTableShape shape = InspectNoteTable(bytes);
  const std::string name = PrintableText(path);
  // A faulty line suppresses the empty-table warning, even with no rows.
  if (shape.Rows == 0 && shape.FaultyLine == 0) {
    std::fprintf(stderr,
                 "tavro-scan: warning: the note table %s holds no rows; every loud buffer gets the starting row "
                 "C#0\n",
                 name.c_str());
  }
  if (shape.OutOfOrderLine != 0) {
    std::fprintf(stderr,
                 "tavro-scan: warning: the note table %s is not in descending order of key: key %d on line %d "
                 "follows key %d on line %d, so the search can miss rows\n",
                 name.c_str(), static_cast<int>(shape.OutOfOrderKey), shape.OutOfOrderLine,
                 static_cast<int>(shape.PreviousKey), shape.PreviousLine);
  }
}

}  // namespace tavro
