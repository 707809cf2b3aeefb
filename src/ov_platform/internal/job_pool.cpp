#include "ov_platform/internal/job_pool.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/internal/os_error.hpp"
#include "ov_platform/internal/thread.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <utility>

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

void JobRing::grow() {
  std::vector<Job> larger(std::max<std::size_t>(16, 2 * slots_.size()));
  for (std::size_t i = 0; i < count_; ++i) larger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
  slots_ = std::move(larger);
  head_ = 0;
}

void JobRing::push_front(Job job) {
  if (count_ == slots_.size()) grow();
  head_ = (head_ + slots_.size() - 1) % slots_.size();
  slots_[head_] = std::move(job);
  ++count_;
}

void JobRing::push_back(Job job) {
  if (count_ == slots_.size()) grow();
  slots_[(head_ + count_) % slots_.size()] = std::move(job);
  ++count_;
}

Job JobRing::pop_front() {
  // Taken out and the slot left empty, so a finished task's captures or a split's record are let go here.
  Job job = std::exchange(slots_[head_], Job{});
  head_ = (head_ + 1) % slots_.size();
  --count_;
  return job;
}

std::uint64_t JobRing::remove_shares(const Split* split) {
  std::size_t kept = 0;
  const std::size_t size = slots_.size();
  for (std::size_t i = 0; i < count_; ++i) {
    Job& job = slots_[(head_ + i) % size];
    const auto* share = std::get_if<std::shared_ptr<Split>>(&job);
    if (share != nullptr && share->get() == split) continue;
    if (kept != i) slots_[(head_ + kept) % size] = std::move(job);
    ++kept;
  }
  for (std::size_t i = kept; i < count_; ++i) slots_[(head_ + i) % size] = Job{};
  const std::uint64_t removed = count_ - kept;
  count_ = kept;
  return removed;
}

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
      job = shared->queue.pop_front();
      ++shared->running;
    }
    if (auto* task = std::get_if<std::move_only_function<void()>>(&job)) {
      try {
        (*task)();
      } catch (...) {
        fail_job(std::current_exception());
      }
    } else {
      Split& split = *std::get<std::shared_ptr<Split>>(job);
      run_share(split);
      // The share's last touch of the record: once every share has returned, its caller may use it again.
      split.shares.fetch_sub(1, std::memory_order_release);
    }
    // The job's captures go before it counts as returned: a task's destructors may read what a stop waits
    // to keep alive.
    job = Job{};
    bool stopping = false;
    {
      std::lock_guard lock(shared->mutex);
      --shared->running;
      stopping = shared->stopping;
    }
    if (stopping) shared->returned.notify_all();
  }
}

bool JobPool::stop(std::chrono::milliseconds limit) {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->wake.notify_all();
  return shared_->returned.wait_for(lock, limit, [&] { return shared_->running == 0; });
}

void JobPool::spawn(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(task));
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
  // This thread's last record, unless that split is still running here (a part that splits again).
  thread_local std::shared_ptr<Split> kept;
  if (!kept || kept->shares.load(std::memory_order_acquire) != 0) kept = std::make_shared<Split>();
  const std::shared_ptr<Split> split = kept;
  split->part = part;
  split->count = n;
  split->next.store(0, std::memory_order_relaxed);
  split->done.store(0, std::memory_order_relaxed);
  const std::uint64_t shares = std::min<std::uint64_t>(threads_, n - 1);
  split->shares.store(shares + 1, std::memory_order_relaxed);  // the shares and this call
  {
    std::lock_guard lock(shared_->mutex);
    for (std::uint64_t i = 0; i < shares; ++i) shared_->queue.push_front(split);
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
  // Every part has run: the shares no job thread took are taken back, and those it took are waited for, which
  // only have to find that no index is left.
  std::uint64_t untaken = 0;
  {
    std::lock_guard lock(shared_->mutex);
    untaken = shared_->queue.remove_shares(split.get());
  }
  split->shares.fetch_sub(untaken + 1, std::memory_order_relaxed);
  for (unsigned checks = 0; split->shares.load(std::memory_order_acquire) != 0; ++checks) {
    if (checks < 64) {
      __builtin_ia32_pause();
    } else {
      std::this_thread::yield();
    }
  }
}

namespace {
std::atomic<JobPool*> g_replacement{nullptr};
std::atomic<JobPool*> g_created{nullptr};
}  // namespace

JobPool& global_job_pool() {
  if (JobPool* replacement = g_replacement.load(std::memory_order_acquire); replacement != nullptr) {
    return *replacement;
  }
  // Created once, even when several threads get here together; never destroyed, since job threads run for
  // the rest of the program.
  static JobPool* pool = [] {
    auto* created = new JobPool(jobs::workers());
    g_created.store(created, std::memory_order_release);
    return created;
  }();
  return *pool;
}

JobPool* created_global_job_pool() { return g_created.load(std::memory_order_acquire); }

void replace_global_job_pool(JobPool* pool) { g_replacement.store(pool, std::memory_order_release); }

void split_on_global_pool(std::uint64_t n, PartRef part) { global_job_pool().split(n, part); }

}  // namespace ov_platform::internal
