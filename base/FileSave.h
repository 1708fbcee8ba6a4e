#pragma once
// Writing a whole file the user named, so that a failure never loses what
// was there and never hangs. Core: POSIX only, no Qt.
//
// Called by the control form's Save to File (sampler/Display.cpp,
// TMain::Button2Click) on the user-interface thread.
#include <chrono>
#include <string>
#include <string_view>

namespace tavro {

// How a save reached its target.
enum class TSaveWay {
  Replace,  // a temporary file beside the target, renamed over it once complete
  InPlace,  // the target itself, opened for writing
};

struct TSaveOutcome {
  bool Ok = false;
  TSaveWay Way = TSaveWay::Replace;
  // Why it failed, in the system's words where it has some ("No space left
  // on device"); empty on success.
  std::string Reason;
};

// Writes bytes as the whole content of the file at path (bytes as the file
// system has them), creating it or replacing what is there.
//
// - A new name, or a regular file with one name in a folder where files can
//   be created: Replace. Every write, the flush to the disk and the rename
//   are checked; on any failure the temporary file is removed, so an
//   existing file keeps its bytes and a new name leaves nothing behind. The
//   replacement keeps the old file's permission bits (and its owner where
//   the process may set it).
// - A regular file with more than one name (hard links), a writable file in
//   a folder where new files cannot be created, a character device (such as
//   /dev/null) or a FIFO: InPlace, so the node, its links and its folder
//   stay as they are. A regular file first gets room for all the bytes
//   reserved (so a full disk leaves it untouched where the file system can
//   reserve), is then overwritten and cut to the new length. Every write is
//   checked.
// - Opening never blocks (a FIFO nobody reads from fails at once), and a
//   FIFO or device that takes no bytes for stallLimit fails instead of
//   hanging; writing to a FIFO whose reader went away fails with "Broken
//   pipe" instead of a signal.
// - Refused: a folder, a block device (a disk: never overwritten by a save)
//   and an existing file the process may not write.
TSaveOutcome SaveFileBytes(const std::string& path, std::string_view bytes,
                           std::chrono::milliseconds stallLimit = std::chrono::seconds(2));

}  // namespace tavro
