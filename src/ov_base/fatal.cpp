#include "ov_base/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace ov_base {
namespace {

std::atomic<CrashHook> g_crash_hook{nullptr};
// Set while a fatal error is being reported, so that a hook which itself fails stops at once.
std::atomic<bool> g_in_fatal{false};

}  // namespace

CrashHook set_crash_hook(CrashHook hook) { return g_crash_hook.exchange(hook); }

void fatal_at(std::string_view message, const std::source_location& where) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  if (!g_in_fatal.exchange(true)) {
    if (CrashHook hook = g_crash_hook.load()) hook(message, where);
  }
  std::abort();
}

}  // namespace ov_base
