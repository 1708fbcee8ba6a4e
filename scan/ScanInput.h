#pragma once
// tavro-scan's AUDIOFILE, opened exactly once and kept open for the whole
// decode, so that a FIFO's writer is never cut off by a probe that opens and
// closes it. "-" is standard input. Called by scan/ScanMain.cpp; the
// decoders read Fd.
#include <optional>
#include <string>

namespace tavro {

class TScanInput {
 public:
  TScanInput(std::string name, std::string path, int fd, bool stream, bool ownsFd)
      : Name(std::move(name)), Path(std::move(path)), Fd(fd), Stream(stream), ownsFd_(ownsFd) {}
  TScanInput(TScanInput&& other) noexcept;
  TScanInput& operator=(TScanInput&&) = delete;
  TScanInput(const TScanInput&) = delete;
  TScanInput& operator=(const TScanInput&) = delete;
  ~TScanInput();

  std::string Name;  // as given, for messages ("-" for standard input)
  std::string Path;  // the file's path for a regular file named on the command line; "" otherwise
  int Fd = -1;       // open for reading, blocking
  bool Stream = false;  // a pipe, FIFO, socket or character device: read once, front to back, no seeking

 private:
  bool ownsFd_ = false;
};

// Opens name ("-": standard input). A regular file is opened as it is; a
// stream is opened without waiting for a writer, and then waited on, at most
// waitMs milliseconds, until its first data (or its end) arrives. Nothing,
// with the reason in why (e.g. "No such file or directory", "Is a
// directory", "nothing arrived within 10 s"), when it cannot be read.
std::optional<TScanInput> OpenScanInput(const std::string& name, int waitMs, std::string& why);

// Waits until a read of fd will not block (data, its end or an error), at
// most waitMs milliseconds; false when the time ran out. A FIFO that no
// writer has opened yet reports nothing, so this also waits for the writer.
// Used here and by the note table's reader (scan/ScanTable.cpp).
bool WaitReadable(int fd, int waitMs);

}  // namespace tavro
