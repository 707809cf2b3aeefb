// This file defines the job pool itself, behind the functions of jobs.hpp, and for tests that need a pool of
// a chosen size.
#pragma once

#include "ov_platform/jobs.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

namespace ov_platform::internal {

// The shared record of one split call, held by the caller and by its shares. A split returns only once no
// share holds its record any more (shares still waiting are taken back out of the queue), so a calling
// thread keeps its last record and uses it again: a steady run of splits allocates nothing.
struct Split {
  PartRef part;  // borrowed from the caller for the duration of the call
  std::uint64_t count = 0;
  std::atomic<std::uint64_t> next{0};  // the next part index to hand out
  std::atomic<std::uint64_t> done{0};  // parts that have returned
  std::atomic<std::uint64_t> shares{0};  // shares queued and not yet returned from their run
};

using Job = std::variant<std::move_only_function<void()>, std::shared_ptr<Split>>;

// The job queue: a ring that only grows, so that queueing and taking jobs allocate nothing once it has room
// (a deque takes and frees a block every few jobs at its front).
class JobRing {
 public:
  bool empty() const { return count_ == 0; }
  void push_front(Job job);
  void push_back(Job job);
  Job pop_front();
  // Takes out every share of `split` still waiting, keeping the others' order; returns how many.
  std::uint64_t remove_shares(const Split* split);

 private:
  void grow();
  std::vector<Job> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// A queue of jobs and the threads that run them. The program's pool lives until the process ends; pools
// made by tests stop their threads when destroyed (queued jobs are then dropped).
class JobPool {
 public:
  // Starts `threads` job threads named "job-0", "job-1", ...; a thread that cannot start stops the program
  // with "spawn a job thread" and the system's error.
  explicit JobPool(unsigned threads);
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  unsigned threads() const { return threads_; }
  void spawn(std::move_only_function<void()> task);
  void split(std::uint64_t n, PartRef part);
  // Stops the threads: no queued job starts any more, and the call waits at most `limit` for the jobs
  // running to return. True when none is left running.
  bool stop(std::chrono::milliseconds limit);

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable returned;  // notified when a job returns while stopping
    JobRing queue;                     // guarded by mutex
    unsigned running = 0;              // jobs taken and not yet returned; guarded by mutex
    bool stopping = false;             // guarded by mutex
  };
  static void job_loop(std::shared_ptr<Shared> shared);

  unsigned threads_;
  std::shared_ptr<Shared> shared_;
};

// The program's pool, created with `jobs::workers()` threads on first use and never destroyed; or the pool
// put in its place by `replace_global_job_pool`.
JobPool& global_job_pool();
// The program's own pool, or null before its first use.
JobPool* created_global_job_pool();

// Puts `pool` (borrowed until the next call) in the place of the program's pool, or with null the program's
// pool back. For tests that run the same work on pools of different sizes: call it on the thread that hands
// out the work, while none of the replaced pool's jobs is queued or running.
void replace_global_job_pool(JobPool* pool);

}  // namespace ov_platform::internal
