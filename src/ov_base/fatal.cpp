#include "ov_base/fatal.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace ov_base {
namespace {

std::atomic<CrashHook> g_crash_hook{nullptr};
// The thread reporting a fatal error, none between errors. A hook that itself fails on that thread stops at
// once; a fatal error on another thread meanwhile waits for the first report to end the program, so that
// its crash record is not cut short.
std::atomic<std::thread::id> g_reporting{std::thread::id()};

// How long a second failing thread waits for the first one to end the program.
constexpr auto kWaitForFirstReport = std::chrono::seconds(10);

}  // namespace

CrashHook set_crash_hook(CrashHook hook) { return g_crash_hook.exchange(hook); }

void fatal_at(std::string_view message, const std::source_location& where) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id nobody;
  if (g_reporting.compare_exchange_strong(nobody, self)) {
    if (CrashHook hook = g_crash_hook.load()) hook(message, where);
  } else if (nobody != self) {
    std::this_thread::sleep_for(kWaitForFirstReport);
  }
  std::abort();
}

}  // namespace ov_base
