#include "foundation/portable/parallel_bands.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr int32_t kMostThreads = 8;

struct Job {
  const std::function<void(int32_t)>* band;
  int32_t count;
  int32_t next = 0;  // the first band not yet taken
  int32_t done = 0;
};

// The workers take bands of the oldest job first; a caller runs the bands of
// its own job that no worker has taken, so it never waits on a worker that
// has not started, and a job finishes even with no worker at all.
class Workers {
 public:
  static Workers& Get() {
    static Workers* workers = new Workers;  // never deleted: its threads outlive every static
    return *workers;
  }

  int32_t Threads() const { return threads_ + 1; }

  void Run(int32_t count, const std::function<void(int32_t)>& band) {
    Job job{&band, count};
    {
      std::lock_guard<std::mutex> hold(lock_);
      jobs_.push_back(&job);
    }
    ready_.notify_all();
    for (;;) {
      int32_t index;
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (job.next >= count) break;
        index = Take(job);
      }
      band(index);
      std::lock_guard<std::mutex> hold(lock_);
      ++job.done;
    }
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [&job] { return job.done == job.count; });
  }

 private:
  Workers() {
    const int32_t wanted = std::min<int32_t>(kMostThreads, int32_t(std::thread::hardware_concurrency())) - 1;
    for (int32_t i = 0; i < wanted; ++i) {
      try {
        std::thread([this] { Work(); }).detach();
        ++threads_;
      } catch (...) {
        break;  // fewer threads: the callers run more bands themselves
      }
    }
  }

  // Lock held.
  int32_t Take(Job& job) {
    const int32_t index = job.next++;
    if (job.next >= job.count) jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
    return index;
  }

  void Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      ready_.wait(hold, [this] { return !jobs_.empty(); });
      Job& job = *jobs_.front();
      const int32_t index = Take(job);
      hold.unlock();
      (*job.band)(index);
      hold.lock();
      if (++job.done == job.count) finished_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable ready_, finished_;
  std::deque<Job*> jobs_;  // jobs with bands not yet taken
  int32_t threads_ = 0;
};

}  // namespace

void RunBands(int32_t count, const std::function<void(int32_t)>& band) {
  if (count <= 0) return;
  if (count == 1) {
    band(0);
    return;
  }
  Workers::Get().Run(count, band);
}

int32_t BandThreads() { return Workers::Get().Threads(); }
