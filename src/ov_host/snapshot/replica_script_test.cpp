// Host and replica side by side in one process: the host steps with the client's inputs and writes a snapshot
// each tick against the tick the client reported; the bytes travel as parts over a scripted channel (late,
// lost, reversed, duplicated, cut off) and are joined by `Parts` before `apply_snapshot`.
#include "ov_host/testing/replica_script.hpp"

#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/testing/replay.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace ov_sim::net::replica {
namespace replica_script_cases {

using ov_host::testing::replica_script::count;
using ov_host::testing::replica_script::kMountTick;
using ov_host::testing::replica_script::kTicks;
using ov_host::testing::replica_script::run_script;
using ov_host::testing::replica_script::ScriptRun;

TEST(ReplicaScript, ACleanChannelKeepsTheReplicaEqualToTheHostAfterEveryApply) {
  const ScriptRun run = run_script({.name = "clean"});
  EXPECT_EQ(count(run, kApplied), kTicks);
  EXPECT_TRUE(run.unequal.empty()) << "first unequal tick " << run.unequal.front();
  EXPECT_TRUE(run.corrected.empty());
  EXPECT_EQ(run.last_tick, kTicks);
  EXPECT_TRUE(run.lists_unequal.empty()) << "first tick with other lists " << run.lists_unequal.front();
  EXPECT_EQ(run.loot, 2u);
  EXPECT_EQ(run.found, (std::vector<std::uint32_t>{3, 1}));
  EXPECT_EQ(run.doors, (std::set<std::uint32_t>{300}));
  EXPECT_EQ(run.boats, 2u);
  EXPECT_FALSE(run.trader);
}

TEST(ReplicaScript, ThreeTicksOfLatencyNeedNoCorrectionOnOpenGround) {
  const ScriptRun run = run_script({.name = "latency", .latency = 3});
  EXPECT_EQ(count(run, kApplied), kTicks - 3);
  EXPECT_TRUE(run.corrected.empty()) << "first corrected tick " << run.corrected.front();
  EXPECT_TRUE(run.lists_unequal.empty()) << "first tick with other lists " << run.lists_unequal.front();
}

TEST(ReplicaScript, ALostPartGivesNoBaselineUntilTheHostRebases) {
  const ScriptRun run = run_script({.name = "lost part", .lost_tick = 30, .optimistic = true});
  // Snapshot 30 never completes; 31 is coded against it and refused; 32 is coded against 29 and applies.
  EXPECT_EQ(count(run, kNoBaseline), 1u);
  EXPECT_EQ(count(run, kApplied), kTicks - 2);
  EXPECT_TRUE(run.unequal.empty());
  EXPECT_EQ(run.last_tick, kTicks);
  EXPECT_TRUE(run.lists_unequal.empty());
}

TEST(ReplicaScript, PartsReversedAndRepeatedStillJoin) {
  const ScriptRun run = run_script({.name = "reversed", .reverse_and_repeat = true});
  EXPECT_EQ(count(run, kApplied), kTicks);
  EXPECT_TRUE(run.unequal.empty());
  EXPECT_TRUE(run.lists_unequal.empty());
}

TEST(ReplicaScript, AfterAFortyTickOutageTheHostSendsAFullSnapshot) {
  const ScriptRun run = run_script({.name = "outage", .outage_from = 40, .outage_ticks = 40});
  EXPECT_EQ(count(run, kApplied), kTicks - 40);
  EXPECT_EQ(run.results.size(), kTicks - 40);
  EXPECT_TRUE(run.unequal.empty());
  EXPECT_EQ(run.last_tick, kTicks);
  EXPECT_TRUE(run.lists_unequal.empty());
}

TEST(ReplicaScript, SteadyAppliesAllocateNothing) {
  const ScriptRun run = run_script({.name = "clean"});
  EXPECT_EQ(run.steady_allocations, 0u);
}

TEST(ReplicaScript, TwoRunsAndOneOrEightJobThreadsGiveTheSameHashes) {
  std::vector<std::uint64_t> one;
  {
    ov_platform::testing::ScopedJobWorkers workers(1);
    one = run_script({.name = "latency", .latency = 3}).hashes;
    EXPECT_EQ(run_script({.name = "latency", .latency = 3}).hashes, one);
  }
  ov_platform::testing::ScopedJobWorkers workers(8);
  EXPECT_EQ(run_script({.name = "latency", .latency = 3}).hashes, one);
  EXPECT_EQ(ov_sim::testing::fold_digests(one), 0xc32067d582278538ull) << "the pinned course of the replica";
}

}  // namespace replica_script_cases
}  // namespace ov_sim::net::replica
