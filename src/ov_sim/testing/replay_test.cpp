#include "ov_sim/testing/replay.hpp"

#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/testing/resource_bytes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_sim::testing {
namespace {

// The digests of every step of one replay.
std::vector<std::uint64_t> replay_digests() {
  Replay replay;
  std::vector<std::uint64_t> digests;
  while (replay.steps_taken() < kReplaySteps) {
    const StepOutput out = replay.step();
    digests.push_back(step_digest(replay.sim(), out));
  }
  return digests;
}

class ReplayOnWorkers : public ::testing::TestWithParam<unsigned> {};

// Two simulations stepped in turn in one process: nothing one does may leak into the other, and the same
// acts must give the same bytes, step by step.
TEST_P(ReplayOnWorkers, TwoReplaysHoldTheSameResourcesAfterEveryStep) {
  ov_platform::testing::ScopedJobWorkers workers(GetParam());
  Replay first;
  Replay second;
  while (first.steps_taken() < kReplaySteps) {
    const StepOutput a = first.step();
    const StepOutput b = second.step();
    ASSERT_EQ(a.tick, b.tick);
    ASSERT_EQ(resource_bytes(first.sim().world), resource_bytes(second.sim().world))
        << "after step " << first.steps_taken();
  }
}

INSTANTIATE_TEST_SUITE_P(Replay, ReplayOnWorkers, ::testing::Values(1u, 8u),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

TEST(Replay, GivesTheSameDigestsWithOneJobThreadAndWithEight) {
  std::vector<std::uint64_t> one;
  {
    ov_platform::testing::ScopedJobWorkers workers(1);
    one = replay_digests();
  }
  ov_platform::testing::ScopedJobWorkers workers(8);
  EXPECT_EQ(one, replay_digests());
}

}  // namespace
}  // namespace ov_sim::testing
