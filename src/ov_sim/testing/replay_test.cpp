#include "ov_sim/testing/replay.hpp"

#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/testing/resource_bytes.hpp"
#include "ov_sim/world_data.hpp"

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
  // The course `tools/sim_hash` prints, pinned: moving code about must not change what the simulation does.
  EXPECT_EQ(fold_digests(one), 0x424709503dfd640dull);
}

// The harness guards only what the script does: the sacks of its deaths, the oldest pushed out, and the
// restart that clears them and the foes away.
TEST(Replay, DropsAndPrunesSacksThatTheRestartClearsAway) {
  Replay replay;
  const auto run_to = [&](std::uint64_t steps) {
    while (replay.steps_taken() < steps) replay.step();
  };
  const ov_ecs::World& world = replay.sim().world;
  run_to(200);
  EXPECT_TRUE(world.resource<world_data::Realm>()) << "the realm is installed";
  std::vector<std::string> owners;
  for (const belongings::Sack& sack : world.resource<belongings::Sacks>().list) owners.push_back(*sack.owner);
  EXPECT_EQ(owners, (std::vector<std::string>{"Knight 3", "Knight 1", "Knight 1", "Knight 1"}))
      << "five deaths of knight 1, one with nothing to drop, keep his newest three (the horse is id 2)";
  EXPECT_EQ(world.resource<belongings::Loot>().list.size(), 4u);
  const std::size_t beings = world.resource<ids::Ids>().map.size();
  EXPECT_EQ(beings, 5u) << "two players, a horse and two foes";

  run_to(201);
  EXPECT_TRUE(world.resource<belongings::Sacks>().list.empty());
  EXPECT_TRUE(world.resource<belongings::Loot>().list.empty());
  EXPECT_EQ(world.resource<ids::Ids>().map.size(), beings - 2) << "the foes are gone";
  EXPECT_EQ(world.resource<run::Run>().restarts, 1u);
}

}  // namespace
}  // namespace ov_sim::testing
