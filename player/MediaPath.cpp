/*
 * Inspects the path with stat, which follows links, and with faccessat, never opening it. Returns
 * a strerror text or the file's kind, or empty for a readable regular file or block device.
 */
#include "player/MediaPath.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string MediaPathProblem(const std::string& path) {
  struct stat st {};
  if (path.empty()) return std::strerror(ENOENT);
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    const char* kind = S_ISFIFO(st.st_mode)   ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a special file";
    return std::string("it is ") + kind + ", not a regular file";
  }
  // AT_EACCESS makes the check use the effective user and group IDs.
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return std::strerror(errno);
  return {};
}
