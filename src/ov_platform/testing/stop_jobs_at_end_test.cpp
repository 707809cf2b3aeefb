// Stops the program's job pool after a test program's last test, before the exit destroys static objects:
// a background job a test left running (a chunk's ground cover, a route) may still read a table the exit
// would destroy under it. A job still running after a minute fails the program. Compiled into each test
// program whose tests spawn jobs from its library's own one-line support file.
#include "ov_platform/jobs.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class StopJobsAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    EXPECT_TRUE(ov_platform::jobs::stop(std::chrono::minutes(1))) << "a job was still running a minute after the last test";
  }
};

[[maybe_unused]] ::testing::Environment* const g_stop_jobs_at_end =
    ::testing::AddGlobalTestEnvironment(new StopJobsAtEnd);

}  // namespace
