#pragma once
// FFTW's planner is not thread-safe; every plan in the tuner is made and
// destroyed under this one lock (executing plans needs none). Core: no Qt.
#include <mutex>

namespace tavro {

inline std::mutex& FftwPlanLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace tavro
