#include "ov_platform/jobs.hpp"

#include "ov_platform/internal/job_pool.hpp"

#include <algorithm>
#include <thread>

namespace ov_platform::jobs {

unsigned workers_for(unsigned processors) { return std::clamp(processors < 2 ? 0u : processors - 2, 1u, 32u); }

unsigned workers() {
  // The count of processors is read from the system's files, some microseconds a call: once a run.
  static const unsigned count = workers_for(std::thread::hardware_concurrency());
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
