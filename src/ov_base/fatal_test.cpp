/*
 * Drives the fatal path through death tests: the body of each EXPECT_DEATH runs in a child process
 * whose standard error is matched against a pattern. A hook set inside a body ends with the child,
 * while one set outside stays in the test process until it is replaced. The hooks print to
 * standard error so that the pattern can show they ran.
 */
#include "ov_base/fatal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace ov_base {
namespace {

void hook_that_reports(std::string_view message, const std::source_location& where) {
  std::fprintf(stderr, "hook saw [%.*s] from %s\n", static_cast<int>(message.size()), message.data(),
               where.function_name());
}

TEST(Fatal, WritesTheMessageCallsTheHookAndAborts) {
  EXPECT_DEATH(fatal("Resource does not exist"), "^Resource does not exist\n$");
  EXPECT_DEATH(
      {
        set_crash_hook(&hook_that_reports);
        fatal("index {} past the end of {}", 7, 3);
      },
      "index 7 past the end of 3\nhook saw \\[index 7 past the end of 3\\] from .*TestBody");
}

void print_location(std::string_view, const std::source_location& where) {
  std::fprintf(stderr, "at %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
}

// Each failing call sits on the line just before the constant that names it.
[[noreturn]] void fail_plainly() { fatal("plain message"); }
constexpr unsigned kPlainLine = __LINE__ - 1;
[[noreturn]] void fail_with_format() { fatal("{} message", "formatted"); }
constexpr unsigned kFormattedLine = __LINE__ - 1;

TEST(Fatal, HandsTheHookTheLocationOfTheCall) {
  set_crash_hook(&print_location);
  EXPECT_DEATH(fail_plainly(), fmt::format("fatal_test\\.cpp:{}\n", kPlainLine));
  EXPECT_DEATH(fail_with_format(), fmt::format("formatted message\nat .*fatal_test\\.cpp:{}\n", kFormattedLine));
  // The hook was set in the test process itself, so without this it would still be installed for
  // later tests.
  set_crash_hook(nullptr);
}

std::atomic<bool> g_first_in_hook{false};

void slow_hook(std::string_view message, const std::source_location&) {
  // Raised before the sleep, so that the second thread fails while this report is unfinished; 200
  // ms is well within the 10 s that `fatal_at` waits.
  g_first_in_hook.store(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::fprintf(stderr, "report of [%.*s] complete\n", static_cast<int>(message.size()), message.data());
}

// The second message is written at once, then its thread waits inside `fatal_at`; if it aborted
// directly, the "complete" line would be missing.
TEST(Fatal, ASecondFailingThreadLetsTheFirstReportFinish) {
  EXPECT_DEATH(
      {
        set_crash_hook(&slow_hook);
        std::thread first([] { fatal("first failure"); });
        while (!g_first_in_hook.load()) {
        }
        fatal("second failure");
      },
      "second failure\n(.|\n)*report of \\[first failure\\] complete");
}

TEST(Fatal, AHookThatFailsStopsAtOnce) {
  EXPECT_DEATH(
      {
        set_crash_hook([](std::string_view message, const std::source_location&) {
          // The nested call finds its own thread already reporting, so it neither calls the hook
          // again nor waits: it writes its message and aborts.
          if (message == "outer") fatal("inner");
          std::fprintf(stderr, "never reached\n");
        });
        fatal("outer");
      },
      "^outer\ninner\n$");
}

TEST(Fatal, SetCrashHookGivesBackThePreviousHook) {
  const CrashHook before = set_crash_hook(&hook_that_reports);
  EXPECT_EQ(set_crash_hook(before), &hook_that_reports);
}

}  // namespace
}  // namespace ov_base
