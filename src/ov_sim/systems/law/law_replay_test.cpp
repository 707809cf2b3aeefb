// Runs the people's test town through a scripted stretch of law twice, with one job thread and with eight,
// and compares the simulation's state digest after every step: a theft from a chest, a lock worked open, a
// murder whose body is found, and a player struck down by the watch and taken to a cell must not depend on
// when day plans and route searches land.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_rules/testing/people_town.hpp"
#include "ov_sim/systems/law/law.hpp"
#include "ov_sim/testing/replay.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::systems::law {
namespace {

constexpr int kLawTicks = 240;

struct LawRunResult {
  std::vector<std::uint64_t> digests;
  std::size_t notices = 0;
  std::size_t records = 0;
};

LawRunResult run_law_town(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  LawRunResult result;
  ov_sim::testing::TownSim town(10.0);
  const std::uint32_t player = town.add_player(40.0, -40.0);
  for (int k = 0; k < kLawTicks; ++k) {
    town.set_hour(10.0 + 0.001 * k);
    ov_ecs::World& world = town.sim().world;
    events::Events& events = world.resource_mut<events::Events>();
    const events::ContainerSearched chest{.kind = "chest",
                                          .x = 41.0,
                                          .z = -40.0,
                                          .has_owner = 1,
                                          .owner = 0,
                                          .place_code = 1,
                                          .place = 0,
                                          .building = 1,
                                          .player = player,
                                          .spot = 3};
    if (k == 10 || k == 20) events::send(events, chest);  // looked into, then emptied
    if (k == 40) events::send(events, events::DoorBarred{.door_id = 64u + 1u, .player = player, .locking = 2});
    if (k == 60) world.resource_mut<LawNotes>().list.push_back({.kind = 3, .flags = 1, .a = 2, .b = 0, .c = player});
    if (k == 90) {
      world.resource_mut<LawNotes>().list.push_back(
          {.kind = 6, .a = 2, .b = 0, .c = player, .who = 4, .tick = 60, .x = 40.0, .z = -40.0});
    }
    if (k == 120) world.resource_mut<Robs>().list.push_back({.player = player, .body = 999, .person = 2, .place = 0});
    if (k == 150) world.resource_mut<LawNotes>().list.push_back({.kind = 4, .a = 0, .b = player});
    const StepOutput out = town.step();
    result.digests.push_back(ov_sim::testing::step_digest(town.sim(), out));
    for (const events::Event& e : out.events) result.notices += e.is<events::LawNotice>() ? 1 : 0;
  }
  result.records = town.sim().world.resource<Law>().records.size();
  return result;
}

TEST(LawReplay, AScriptedStretchOfLawGivesTheSameStateOnOneAndEightJobThreads) {
  const LawRunResult one = run_law_town(1);
  const LawRunResult eight = run_law_town(8);
  EXPECT_GT(one.notices, 4u) << "the chest, the note and the cell each tell the player";
  EXPECT_EQ(one.records, 1u);
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) {
    ASSERT_EQ(one.digests[i], eight.digests[i]) << "step " << i;
  }
}

// A stopped player runs, is hunted, draws steel, yields, is taken to a cell and walks out of it with its door
// open; the player's answers come through the input records of the steps.
LawRunResult run_watch_town(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  LawRunResult result;
  ov_sim::testing::TownSim town(10.0);
  const std::uint32_t player = town.add_player(40.0, -40.0);
  for (int k = 0; k < kLawTicks; ++k) {
    town.set_hour(10.0 + 0.001 * k);
    ov_ecs::World& world = town.sim().world;
    Law& law = world.resource_mut<Law>();
    if (k == 2) {
      LawRecord& record = law.records[player];
      record.wanted[0] = 12.0;
      record.follower = Follower{.active = 1, .until = 1'000'000, .guard = 0, .place = 0};
    }
    if (k == 100 && law.records[player].hunt) law.records[player].hunt->armed = 1;
    if (k == 200 && law.records[player].custody && law.records[player].custody->door_key) {
      world.resource_mut<ground::OpenDoors>().ids.insert(*law.records[player].custody->door_key);
      town.move_player(player, 200.0, 200.0);
    }
    resources::PlayerInput input{.player = player};
    if (k == 10) input.command = 2;   // run
    if (k == 110) input.command = 5;  // yield
    if (k == 180) input.command = 4;  // wait in the cell
    const StepOutput out = ov_sim::step(town.sim(), input);
    result.digests.push_back(ov_sim::testing::step_digest(town.sim(), out));
    for (const events::Event& e : out.events) result.notices += e.is<events::LawNotice>() ? 1 : 0;
  }
  result.records = town.sim().world.resource<Law>().records.size();
  return result;
}

TEST(LawReplay, AStopRunHuntYieldAndBreakOutGiveTheSameStateOnOneAndEightJobThreads) {
  const LawRunResult one = run_watch_town(1);
  const LawRunResult again = run_watch_town(1);
  const LawRunResult eight = run_watch_town(8);
  EXPECT_GE(one.notices, 2u) << "the run and the yield tell the player";
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) {
    ASSERT_EQ(one.digests[i], again.digests[i]) << "step " << i;
    ASSERT_EQ(one.digests[i], eight.digests[i]) << "step " << i;
  }
}

}  // namespace
}  // namespace ov_sim::systems::law
