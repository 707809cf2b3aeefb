/*
 * Checks the watcher list through whole simulation steps and the life id counter by direct calls.
 * The watcher tests spawn players in a fresh world, change their components, step once and then
 * read the `Watchers` resource, because the list shows a change only after the step has rebuilt
 * it. The counter tests need no step: they set `next` by hand and look at both the id handed out
 * and the value left behind.
 */
#include "ov_sim/residency.hpp"

#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ov_sim::residency {
namespace {

Simulation fresh_simulation() { return new_simulation(OptionsRecord{.seed = 7, .options = WorldOptions{}}); }

// A failed assertion in here returns from this helper only; the calling test is marked failed but
// runs on.
void set_state(Simulation& sim, std::uint32_t id, std::uint8_t state) {
  auto entity = find_entity_mut(sim.world, id);
  ASSERT_TRUE(entity);
  entity->get_mut<fighting::Combat>()->state = state;
}

std::vector<std::uint32_t> watcher_ids(const Simulation& sim) {
  std::vector<std::uint32_t> ids;
  for (const Watcher& w : sim.world.resource<Watchers>().list) ids.push_back(w.id);
  return ids;
}

TEST(Watchers, ListPlayersWhoAreUpInIdOrderAndNotTheDownedOrDead) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> states;  // one per player, spawned in order
    std::vector<std::uint32_t> listed; // spawn positions (0-based) listed
  };
  // States 10 and 11 sit on either side of `kLastUpState`, so the cases pin the limit as
  // inclusive.
  const Case cases[] = {
      {"no players", {}, {}},
      {"all up", {0, 0, 0}, {0, 1, 2}},
      {"state 10 is still up", {10, 0}, {0, 1}},
      {"down, dead and state 12 are left out", {11, 0, 13, 12}, {1}},
      {"everyone down", {11, 11}, {}},
  };
  for (const Case& c : cases) {
    Simulation sim = fresh_simulation();
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      ids.push_back(spawn_player(sim.world, double(i), 0.0, 0.0, 0.0));
    }
    // The states are set after all the spawns and before the only step, so the rebuild sees the
    // whole group as the case describes it.
    for (std::size_t i = 0; i < c.states.size(); ++i) set_state(sim, ids[i], c.states[i]);
    step(sim, resources::PlayerInput{});
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i : c.listed) expected.push_back(ids[i]);
    EXPECT_EQ(watcher_ids(sim), expected) << c.name;
  }
}

TEST(Watchers, AreSortedByIdAndCarryPositionAndFacing) {
  Simulation sim = fresh_simulation();
  const std::uint32_t a = spawn_player(sim.world, 3.0, 0.0, 4.0, 0.0);
  const std::uint32_t b = spawn_player(sim.world, -2.0, 0.0, 5.0, std::numbers::pi / 2);
  // Rebuilt from a map walk: a player whose id is smaller is listed first whatever the spawn order; here
  // the later spawn takes the larger id, so the list follows it.
  step(sim, resources::PlayerInput{});
  const auto& list = sim.world.resource<Watchers>().list;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, a);
  EXPECT_EQ(list[1].id, b);
  // The tolerance is needed because pi/2 has no exact double, so its cosine comes out as a tiny
  // number, not zero.
  EXPECT_NEAR(list[0].facing_x, 0.0, 1e-12);
  EXPECT_NEAR(list[0].facing_z, -1.0, 1e-12);
  EXPECT_NEAR(list[1].facing_x, -1.0, 1e-12);
  EXPECT_NEAR(list[1].facing_z, 0.0, 1e-12);
}

TEST(Watchers, LeaveOutAPlayerWithoutABody) {
  Simulation sim = fresh_simulation();
  const std::uint32_t a = spawn_player(sim.world, 0.0, 0.0, 0.0, 0.0);
  const std::uint32_t b = spawn_player(sim.world, 1.0, 0.0, 0.0, 0.0);
  auto entity = find_entity_mut(sim.world, a);
  ASSERT_TRUE(entity);
  // The id stays in the map, but the entity no longer matches the watcher query, so the rebuild
  // must skip it and still list the second player.
  sim.world.remove<components::Body>(entity->id());
  step(sim, resources::PlayerInput{});
  EXPECT_EQ(watcher_ids(sim), std::vector<std::uint32_t>{b});
}

TEST(LifeIds, CountFromTwoToTheThirtyFirstAndWrapBackThere) {
  struct Case {
    std::uint32_t counter;
    std::uint32_t handed;
    std::uint32_t next;
  };
  const Case cases[] = {
      {kFirstLifeId, 0x80000000u, 0x80000001u},
      {0x80000001u, 0x80000001u, 0x80000002u},
      {0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFFu},
      {0xFFFFFFFFu, 0xFFFFFFFFu, kFirstLifeId},
      {5u, 5u, kFirstLifeId},  // below the range: the guard brings it back
  };
  for (const Case& c : cases) {
    LifeIds ids{c.counter};
    EXPECT_EQ(take_life_id(ids), c.handed) << c.counter;
    EXPECT_EQ(ids.next, c.next) << c.counter;
  }
  // A new world has handed out no life id yet, so its counter still stands at the first one.
  EXPECT_EQ(fresh_simulation().world.resource<LifeIds>().next, kFirstLifeId);
}

TEST(LifeIdsDeathTest, StopAtZero) {
  LifeIds ids{0};
  EXPECT_DEATH(take_life_id(ids), "ids past zero");
}

}  // namespace
}  // namespace ov_sim::residency
