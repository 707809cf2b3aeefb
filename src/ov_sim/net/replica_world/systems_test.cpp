#include "ov_sim/net/replica_world/systems.hpp"

#include "ov_sim/net/replica/replica.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::net::replica {
namespace replica_teams_cases {

using systems::people::team::Team;
using systems::people::team::Teams;

constexpr std::int64_t kCartAct = 33;

// A world with what `replica_teams` reads, and a schedule running only it.
struct TeamsWorld : ::testing::Test {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"teams"};

  TeamsWorld() {
    world.insert_resource(SimClock{});
    world.insert_resource(ground::Ground::empty());
    world.insert_resource(Replica::fresh(7));
    world.insert_resource(Teams{});
    schedule.add_systems(ov_ecs::system<&replica_teams>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  Replica& replica() { return world.resource_mut<Replica>(); }
  const std::vector<Team>& teams() { return world.resource<Teams>().list; }
  // Applies `people` (standing, no routes) as the state of snapshot `tick`.
  void snapshot(std::uint32_t tick, std::vector<PersonRecord> people) {
    Replica& r = replica();
    r.last_tick = tick;
    SnapshotState& state = r.ring[tick % kRingSize];
    state.clear();
    state.tick = tick;
    state.people = std::move(people);
  }
  void run_at(std::uint64_t tick) {
    world.resource_mut<SimClock>().ticks = tick;
    schedule.run(world);
  }
  std::vector<std::uint32_t> keys() {
    std::vector<std::uint32_t> out;
    for (const Team& t : teams()) out.push_back(t.key);
    return out;
  }
};

// A person standing at (x, z) centimetres with act `act`; `flags` 0x04 puts it at a height of its own.
PersonRecord person(std::uint32_t id, std::int64_t act, std::int64_t x = 0, std::int64_t flags = 0) {
  return {.id = id, .flags = flags, .x = x, .value_8 = act};
}

TEST_F(TeamsWorld, CartWalkersOnTheGroundGetTeamsSortedById) {
  snapshot(5, {person(3, kCartAct), person(8, kCartAct, 0, 0x04), person(9, 12), person(11, kCartAct, 500)});
  run_at(6);
  EXPECT_EQ(keys(), (std::vector<std::uint32_t>{3, 11}));
  const Team& t = teams()[1];
  EXPECT_EQ(t.updated_tick, 6u);
  EXPECT_EQ(t.speed, 0.0);
  EXPECT_EQ(t.seen, 1);
  EXPECT_EQ(t.pose, t.last_pose);
  EXPECT_EQ(t.pose, Team::new_team(11, 5.0, 0.0, 0.0, 6).pose);
  EXPECT_EQ(t.ox, systems::people::team::ox_team(11) ? 1 : 0);
  // Heading 0 faces −z: the handle's front lies 0.62 m to the side and 0.25 m ahead of the person.
  EXPECT_DOUBLE_EQ(t.pose.lead.x, 5.62);
  EXPECT_DOUBLE_EQ(t.pose.lead.z, -0.25);
}

TEST_F(TeamsWorld, TeamsFollowTheirPersonsAndLeaveWithThem) {
  snapshot(5, {person(3, kCartAct), person(4, kCartAct), person(6, kCartAct), person(8, kCartAct)});
  run_at(6);
  ASSERT_EQ(keys(), (std::vector<std::uint32_t>{3, 4, 6, 8}));
  // 3 walks on, 4 leaves the snapshot, 6 takes up another act, 8 goes up to a height of its own; 10 comes.
  snapshot(7, {person(3, kCartAct, 30), person(6, 12), person(8, kCartAct, 0, 0x04), person(10, kCartAct)});
  run_at(9);
  EXPECT_EQ(keys(), (std::vector<std::uint32_t>{3, 10}));
  EXPECT_EQ(teams()[0].pose.walker.x, 0.3);
  EXPECT_DOUBLE_EQ(teams()[0].speed, 0.3 / (3.0 / 30.0));
  EXPECT_EQ(teams()[0].updated_tick, 9u);
}

TEST_F(TeamsWorld, OneRebuildPerTickUnlessThereAreNoTeams) {
  snapshot(5, {person(3, kCartAct)});
  run_at(6);
  const auto changed = world.resource_ticks<Teams>()->changed;
  snapshot(6, {person(3, kCartAct, 100), person(4, kCartAct)});
  run_at(6);
  EXPECT_EQ(keys(), (std::vector<std::uint32_t>{3}));  // the second run of tick 6 did nothing
  EXPECT_EQ(world.resource_ticks<Teams>()->changed, changed);
  // With no team left, every run rebuilds.
  snapshot(7, {});
  run_at(7);
  EXPECT_TRUE(teams().empty());
  snapshot(7, {person(4, kCartAct)});
  run_at(7);
  EXPECT_EQ(keys(), (std::vector<std::uint32_t>{4}));
}

TEST_F(TeamsWorld, AClockSetBackLeavesTheTeamsUntilItPassesThem) {
  snapshot(5, {person(3, kCartAct)});
  run_at(10);
  snapshot(6, {person(4, kCartAct)});
  run_at(8);
  run_at(10);
  EXPECT_EQ(keys(), (std::vector<std::uint32_t>{3}));
  run_at(11);
  EXPECT_EQ(keys(), (std::vector<std::uint32_t>{4}));
}

TEST_F(TeamsWorld, WithoutANewestSnapshotEveryTeamIsRemoved) {
  struct Case {
    const char* what;
    std::uint32_t last_tick;
  };
  const Case cases[] = {{"nothing applied", 0}, {"the slot holds another tick", 5 + kRingSize}};
  std::uint64_t tick = 10;
  for (const Case& c : cases) {
    snapshot(5, {person(3, kCartAct)});
    run_at(++tick);
    ASSERT_EQ(keys().size(), 1u) << c.what;
    replica().last_tick = c.last_tick;
    run_at(++tick);
    EXPECT_TRUE(teams().empty()) << c.what;
  }
}

TEST_F(TeamsWorld, NothingHappensWithoutTheReplicaOrTheTeams) {
  snapshot(5, {person(3, kCartAct)});
  Replica taken = world.remove_resource<Replica>().value();
  run_at(6);
  EXPECT_TRUE(teams().empty());
  world.insert_resource(std::move(taken));
  world.remove_resource<Teams>();
  run_at(7);
  EXPECT_FALSE(world.contains_resource<Teams>());
}

}  // namespace replica_teams_cases
}  // namespace ov_sim::net::replica
