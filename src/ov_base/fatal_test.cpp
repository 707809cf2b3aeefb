#include "ov_base/fatal.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace ov_base {
namespace {

void hook_that_reports(std::string_view message) {
  std::fprintf(stderr, "hook saw [%.*s]\n", static_cast<int>(message.size()), message.data());
}

TEST(Fatal, WritesTheMessageCallsTheHookAndAborts) {
  EXPECT_DEATH(fatal("Resource does not exist"), "^Resource does not exist\n$");
  EXPECT_DEATH(
      {
        set_crash_hook(&hook_that_reports);
        fatal("index {} past the end of {}", 7, 3);
      },
      "index 7 past the end of 3\nhook saw \\[index 7 past the end of 3\\]");
}

TEST(Fatal, SetCrashHookGivesBackThePreviousHook) {
  const CrashHook before = set_crash_hook(&hook_that_reports);
  EXPECT_EQ(set_crash_hook(before), &hook_that_reports);
}

}  // namespace
}  // namespace ov_base
