/*
 * Keeps one process-wide start instant in an atomic and measures uptime from it on the monotonic
 * clock, while wall time is read separately from the realtime clock.
 */
#include "ov_platform/clock.hpp"

#include <time.h>

#include <atomic>
#include <cstdint>

namespace ov_platform {
namespace {

// The start instant in monotonic nanoseconds plus one, so that 0 means "unmarked".
std::atomic<std::int64_t> g_start_ns_plus_one{0};

std::int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

void mark_start() {
  std::int64_t unmarked = 0;
  // The exchange succeeds only on 0, so the first mark stays.
  g_start_ns_plus_one.compare_exchange_strong(unmarked, monotonic_ns() + 1);
}

double uptime() {
  const std::int64_t start = g_start_ns_plus_one.load();
  if (start == 0) return 0.0;
  // Undoes the plus one: stored 5'000'000'001 and a clock at 7'500'000'000 give 2.5 seconds.
  return static_cast<double>(monotonic_ns() - (start - 1)) / 1e9;
}

double now_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec < 0) return 0.0;
  const double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  return seconds * 1000.0;
}

}  // namespace ov_platform
