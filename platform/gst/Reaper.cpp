#include "platform/gst/Reaper.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavro::gst {

namespace {

struct TJobs {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
};

TJobs& Jobs() {
  static auto* jobs = new TJobs;  // never destroyed: a job may still run at exit
  return *jobs;
}

}  // namespace

void TReaper::Run(TJob job) {
  TJobs& jobs = Jobs();
  {
    std::lock_guard lock(jobs.mutex);
    ++jobs.running;
  }
  std::thread([job = std::move(job)]() mutable {
    job();
    job = nullptr;  // what the job owned goes before it counts as done
    TJobs& j = Jobs();
    std::lock_guard lock(j.mutex);
    --j.running;
    j.idle.notify_all();
  }).detach();
}

bool TReaper::WaitIdle(int timeoutMs) {
  TJobs& jobs = Jobs();
  std::unique_lock lock(jobs.mutex);
  return jobs.idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return jobs.running == 0; });
}

int TReaper::Running() {
  std::lock_guard lock(Jobs().mutex);
  return Jobs().running;
}

TReaper& Reaper() {
  static TReaper reaper;
  return reaper;
}

}  // namespace tavro::gst
