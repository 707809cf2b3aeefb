#include "ov_platform/jobs.hpp"

#include "ov_platform/internal/job_pool.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace ov_platform::jobs {

unsigned workers_for(unsigned processors) { return std::clamp(processors < 2 ? 0u : processors - 2, 1u, 32u); }

unsigned processors_now() {
  // The machine's count alone would give a process held to a few processors (a container's set of them) a
  // pool of threads taking turns on them.
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    if (const int count = CPU_COUNT(&mask); count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned processors() {
  // Read from the system, some microseconds a call: once a run.
  static const unsigned count = processors_now();
  return count;
}

unsigned workers() {
  static const unsigned count = workers_for(processors());
  return count;
}

void spawn(std::move_only_function<void()> task) { internal::global_job_pool().spawn(std::move(task)); }

bool stop(std::chrono::milliseconds limit) {
  internal::JobPool* pool = internal::created_global_job_pool();
  return pool == nullptr || pool->stop(limit);
}

namespace {
thread_local double t_spent_ms = 0.0;
constexpr double kFrameBudgetMs = 4.0;
}  // namespace

bool frame_budget_left() { return t_spent_ms < kFrameBudgetMs; }
void spend_frame_budget(double milliseconds) { t_spent_ms += milliseconds; }
void reset_frame_budget() { t_spent_ms = 0.0; }

}  // namespace ov_platform::jobs
