#pragma once
// The check every media back end makes on a path before anything opens it:
// only a regular file (a media file, a disc image) or a block device (a CD
// drive) is opened. A FIFO, a character device or a socket would block the
// opener or feed it forever, and the back ends open on the user-interface
// thread. Plain C++ (part of tavro_core): it looks at the path with stat
// and access, and never opens it.
//
// Called by TMidiBackend, TPlaybinBackend and TCdBackend (player/backends/)
// at the start of Open.
#include <string>

// Why path cannot be opened as media, or empty when it can: "No such file or
// directory", "Is a directory", "Permission denied" (not readable), or, for
// what is neither a regular file nor a block device, "it is a FIFO, not a
// regular file" (a character device, a socket likewise). Symbolic links are
// followed.
std::string MediaPathProblem(const std::string& path);
