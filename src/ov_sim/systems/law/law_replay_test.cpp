// Runs the people's test town through scripted stretches of law twice, with one job thread and with eight,
// and compares the simulation's state digest after every step: a theft from a chest, a lock worked open, a
// murder whose body is found, and a player struck down by the watch and taken to a cell must not depend on
// when day plans and route searches land. The watch's scripts (a stopped player who pays; one who runs, is
// hunted and lost while the town's gate stays shut; one who runs, fights, yields and breaks out of the
// cell) go through the players' answers in their input records.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/systems/law/law.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/watch.hpp"
#include "ov_sim/testing/replay.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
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
    if (k == 10) input.quick = 2;   // run
    if (k == 110) input.quick = 5;  // yield
    if (k == 180) input.quick = 4;  // wait in the cell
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

// What a watch script saw besides the digests: the notices' kinds in order, when the town's gate was first
// shut and when it opened again, and the player's coins at the end.
struct WatchScriptResult {
  std::vector<std::uint64_t> digests;
  std::vector<std::uint8_t> notice_kinds;
  std::int64_t gate_shut = -1;
  std::int64_t gate_reopened = -1;
  std::uint32_t gold = 0;
  bool wanted_after = false;
};

// A watchman of the town who is about stops the player: the player is set down 2 m from him and owes 12 gold
// at place 0, as a stop leaves it.
void stop_by_watchman(ov_sim::testing::TownSim& town, std::uint32_t player) {
  ov_ecs::World& world = town.sim().world;
  const ov_realm::Realm& realm = *world.resource<world_data::Realm>().realm;
  std::optional<std::uint32_t> guard;
  for (const people::Person& p : world.resource<people::People>().persons) {
    if (p.gone == 0 && p.held == 0 && p.place == 0 && is_watch_person(realm, p.realm_index)) {
      guard = p.realm_index;
      town.move_player(player, p.x + 2.0, p.z);
      break;
    }
  }
  ASSERT_TRUE(guard.has_value()) << "a watchman about";
  LawRecord& record = world.resource_mut<Law>().records[player];
  record.wanted[0] = 12.0;
  record.follower = Follower{.active = 1, .until = 1'000'000, .guard = *guard, .place = 0};
}

void give_gold(ov_ecs::World& world, std::uint32_t player, std::uint32_t gold) {
  auto entity = find_entity_mut(world, player);
  ASSERT_TRUE(entity.has_value());
  entity->get_mut<fighting::Gear>()->gold = gold;
}

std::uint32_t gold_of(ov_ecs::World& world, std::uint32_t player) {
  auto entity = find_entity_mut(world, player);
  return entity ? entity->get_mut<fighting::Gear>()->gold : 0;
}

void record_step(WatchScriptResult& result, ov_sim::testing::TownSim& town, const StepOutput& out) {
  result.digests.push_back(ov_sim::testing::step_digest(town.sim(), out));
  for (const events::Event& e : out.events) {
    if (const events::LawNotice* notice = e.get<events::LawNotice>()) result.notice_kinds.push_back(notice->kind);
  }
}

// The people's town with its last house (building 8 at (60, 70), nobody's home) made the town's city gate,
// and a play square round the town so that a player may leave it.
std::shared_ptr<const ov_realm::Realm> gated_town() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  realm->strings.push_back("cityGate");
  realm->buildings[8].trade = static_cast<std::uint32_t>(realm->strings.size() - 1);
  realm->header.centre = 0;
  realm->header.half_extent = 1000.0;
  realm->header.centre_point = ov_realm::Point{0.0, 0.0};
  realm->header.extra_value = 1000.0;
  return realm;
}

// A stopped player pays the fine at once.
WatchScriptResult run_pay_script(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  WatchScriptResult result;
  ov_sim::testing::TownSim town(10.0, gated_town());
  const std::uint32_t player = town.add_player(40.0, -40.0);
  give_gold(town.sim().world, player, 50);
  for (int k = 0; k < 90; ++k) {
    town.set_hour(10.0 + 0.001 * k);
    if (k == 2) stop_by_watchman(town, player);
    resources::PlayerInput input{.player = player};
    if (k == 10) input.quick = 0;  // pay
    const StepOutput out = ov_sim::step(town.sim(), input);
    record_step(result, town, out);
  }
  result.gold = gold_of(town.sim().world, player);
  result.wanted_after = !town.sim().world.resource<Law>().records.at(player).wanted.empty();
  return result;
}

// The gate's door key: place 0, building 8.
constexpr std::uint32_t kGatedTownGate = 8u * 64u + 63u;
constexpr int kGateTicks = 1600;

// A stopped player runs and is hunted, so the town shuts its gate; the player gets away far out of town,
// the hunt is lost and the gate opens again.
WatchScriptResult run_flight_script(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  WatchScriptResult result;
  ov_sim::testing::TownSim town(10.0, gated_town());
  const std::uint32_t player = town.add_player(40.0, -40.0);
  for (int k = 0; k < kGateTicks; ++k) {
    town.set_hour(10.0 + 0.0005 * k);
    if (k == 2) stop_by_watchman(town, player);
    if (k == 30) town.move_player(player, 300.0, 300.0);  // out of everyone's sight
    resources::PlayerInput input{.player = player};
    if (k == 10) input.quick = 2;  // run
    const StepOutput out = ov_sim::step(town.sim(), input);
    record_step(result, town, out);
    const bool shut = town.sim().world.resource<ground::OpenDoors>().ids.contains(kGatedTownGate);
    if (shut && result.gate_shut < 0) result.gate_shut = k;
    if (!shut && result.gate_shut >= 0 && result.gate_reopened < 0) result.gate_reopened = k;
  }
  return result;
}

void expect_same_digests(const WatchScriptResult& one, const WatchScriptResult& again, const WatchScriptResult& eight) {
  ASSERT_EQ(one.digests.size(), again.digests.size());
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) {
    ASSERT_EQ(one.digests[i], again.digests[i]) << "step " << i;
    ASSERT_EQ(one.digests[i], eight.digests[i]) << "step " << i;
  }
}

TEST(LawReplay, AStoppedPlayerWhoPaysGivesTheSameStateOnEveryRunAndThreadCount) {
  const WatchScriptResult one = run_pay_script(1);
  const WatchScriptResult again = run_pay_script(1);
  const WatchScriptResult eight = run_pay_script(8);
  expect_same_digests(one, again, eight);
  EXPECT_EQ(one.gold, 38u) << "the 12 gold of the fine";
  EXPECT_FALSE(one.wanted_after);
  EXPECT_EQ(std::count(one.notice_kinds.begin(), one.notice_kinds.end(), std::uint8_t{5}), 1) << "paid, once";
}

TEST(LawReplay, ARunTheHuntLostAndTheGateShutAndReopenedGiveTheSameStateOnEveryRunAndThreadCount) {
  // The script is long (the hunt is lost after 22 s, the gate opens 25 s later): one run on each thread count.
  const WatchScriptResult one = run_flight_script(1);
  const WatchScriptResult eight = run_flight_script(8);
  expect_same_digests(one, one, eight);
  EXPECT_EQ(std::count(one.notice_kinds.begin(), one.notice_kinds.end(), std::uint8_t{11}), 1) << "ran, once";
  EXPECT_EQ(std::count(one.notice_kinds.begin(), one.notice_kinds.end(), std::uint8_t{21}), 1) << "lost, once";
  ASSERT_GE(one.gate_shut, 10) << "the hunt after the run shuts the gate";
  ASSERT_GT(one.gate_reopened, one.gate_shut + 751) << "and it opens 751 ticks after the hunt at the earliest";
}

}  // namespace
}  // namespace ov_sim::systems::law
