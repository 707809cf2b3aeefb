#include "ov_platform/internal/job_pool.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/internal/os_error.hpp"
#include "ov_platform/internal/thread.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <thread>

namespace ov_platform::internal {
namespace {

// Stops the program for an exception that escaped a task or a part: failures of jobs are never caught
// and carried on from, so the crash capture records them like any other fatal error.
[[noreturn]] void fail_job(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    ov_base::fatal(error.what());
  } catch (...) {
    ov_base::fatal("a job failed with an exception that is not a std::exception");
  }
}

// Claims and runs parts of `split` until every index has been handed out.
void run_share(Split& split) {
  for (;;) {
    const std::uint64_t index = split.next.fetch_add(1);
    if (index >= split.count) return;
    try {
      split.part.call(split.part.context, index);
    } catch (...) {
      fail_job(std::current_exception());
    }
    split.done.fetch_add(1);
  }
}

}  // namespace

JobPool::JobPool(unsigned threads) : threads_(threads), shared_(std::make_shared<Shared>()) {
  for (unsigned i = 0; i < threads; ++i) {
    auto started = start_thread("job-" + std::to_string(i), [shared = shared_] { job_loop(shared); });
    if (!started) ov_base::fatal("spawn a job thread: {}", os_error_text(started.error()));
  }
}

JobPool::~JobPool() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
}

void JobPool::job_loop(std::shared_ptr<Shared> shared) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return !shared->queue.empty() || shared->stopping; });
      if (shared->stopping) return;
      job = std::move(shared->queue.front());
      shared->queue.pop_front();
    }
    if (auto* task = std::get_if<std::move_only_function<void()>>(&job)) {
      try {
        (*task)();
      } catch (...) {
        fail_job(std::current_exception());
      }
    } else {
      run_share(*std::get<std::shared_ptr<Split>>(job));
    }
  }
}

void JobPool::spawn(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.emplace_back(std::move(task));
  }
  shared_->wake.notify_one();
}

void JobPool::split(std::uint64_t n, PartRef part) {
  if (n == 0) return;
  if (n == 1) {
    try {
      part.call(part.context, 0);
    } catch (...) {
      fail_job(std::current_exception());
    }
    return;
  }
  auto split = std::make_shared<Split>();
  split->part = part;
  split->count = n;
  const std::uint64_t shares = std::min<std::uint64_t>(threads_, n - 1);
  {
    std::lock_guard lock(shared_->mutex);
    for (std::uint64_t i = 0; i < shares; ++i) shared_->queue.emplace_front(split);
  }
  for (std::uint64_t i = 0; i < shares; ++i) shared_->wake.notify_one();

  run_share(*split);
  // Spin briefly, then yield between checks; never sleep on the condition variable.
  for (unsigned checks = 0; split->done.load() < n; ++checks) {
    if (checks < 64) {
      __builtin_ia32_pause();
    } else {
      std::this_thread::yield();
    }
  }
}

namespace {
std::atomic<JobPool*> g_replacement{nullptr};
}  // namespace

JobPool& global_job_pool() {
  if (JobPool* replacement = g_replacement.load(std::memory_order_acquire); replacement != nullptr) {
    return *replacement;
  }
  // Created once, even when several threads get here together; never destroyed, since job threads run for
  // the rest of the program.
  static JobPool* pool = new JobPool(jobs::workers());
  return *pool;
}

void replace_global_job_pool(JobPool* pool) { g_replacement.store(pool, std::memory_order_release); }

void split_on_global_pool(std::uint64_t n, PartRef part) { global_job_pool().split(n, part); }

}  // namespace ov_platform::internal
