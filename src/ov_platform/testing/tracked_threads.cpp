/*
 * Counts threads from before their start until their body is destroyed, in one atomic counter that
 * the wait polls.
 */
#include "ov_platform/testing/tracked_threads.hpp"

#include "ov_platform/internal/thread.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <atomic>

namespace ov_platform::testing {
namespace {

std::atomic<int> running_threads{0};

}  // namespace

std::expected<void, std::error_code> start_tracked_thread(std::string name, std::move_only_function<void()> body) {
  // Counted before the start; otherwise a wait could see zero while the new thread already runs.
  running_threads.fetch_add(1);
  auto started = internal::start_thread(std::move(name), [body = std::move(body)]() mutable {
    body();
    body = nullptr;  // what the body owns goes before the thread counts as ended
    running_threads.fetch_sub(1);
  });
  // A thread that failed to start never reaches its own decrement.
  if (!started) running_threads.fetch_sub(1);
  return started;
}

bool tracked_threads_ended() {
  return eventually([] { return running_threads.load() == 0; });
}

}  // namespace ov_platform::testing
