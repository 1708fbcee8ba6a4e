#pragma once
// The one place for work that may hang on the sound server: stopping and
// freeing a pipeline (set_state(NULL) waits on a frozen server), starting or
// stopping a device monitor. Each job runs on a thread of its own, so the
// user-interface thread never waits for it; owners that are destroyed wait
// for the jobs, bounded, and leave one held up by a frozen server to end on
// its own. Process-wide and thread-safe; never destroyed (a job may outlive
// main).
#include <functional>

namespace tavro::gst {

class TReaper {
 public:
  using TJob = std::function<void()>;
  // Runs job on a thread of its own and returns at once.
  void Run(TJob job);
  // True when no job is running, waiting at most timeoutMs (>= 0) for that.
  bool WaitIdle(int timeoutMs);
  // Jobs running now (tests).
  int Running();
};

// The process's reaper.
TReaper& Reaper();

}  // namespace tavro::gst
