/*
 * Runs `wake_sleepers` in small worlds and checks who wakes, where they stand and which ids their
 * horses get. `add_sleeper` gives each sleeper a speed, a pitch and a journey, so that a value the
 * system fails to clear shows up. The world's loaded flag decides whether a sleeper may wake, and
 * new horses are found by counting on from the ids already taken.
 */
#include "ov_sim/systems/acts/wake.hpp"

#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/travel.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::acts {
namespace {

using testing::ActsWorld;
using testing::SwitchedGround;

// Terrain at 1 m under a floor at 3 m everywhere: a deck or a raised stable floor over the whole world.
class DeckGround : public SwitchedGround {
 public:
  using SwitchedGround::SwitchedGround;
  // The two heights differ so that a horse's y tells which one placed it: 1 for the bare terrain,
  // 3 for the floor.
  double height_at(double, double) const override { return 1.0; }
  double floor_height(double, double, std::optional<double>) const override { return 3.0; }
};

// A player asleep at (`x`, 5, `z`) facing 1.25, with `horses` saved horses at offsets (k, 0).
std::uint32_t add_sleeper(ActsWorld& w, double x, double z, int horses) {
  const std::uint32_t id = w.add_player(0.0, 0.0);
  save::Wake wake{.x = x, .y = 5.0, .z = z, .heading = 1.25};
  for (int k = 0; k < horses; ++k) wake.horses.push_back({.x = static_cast<double>(k), .z = 0.0, .heading = 0.5});
  w.world.insert(w.entity(id), wake, travel::Journey{});
  w.get<components::Body>(id)->vx = 3.0;
  w.get<components::Player>(id)->pitch = 0.7;
  return id;
}

TEST(WakeSleepers, ASleeperWhoseGroundNeverLoadsStaysAsleepAndStill) {
  ActsWorld w;
  *w.loaded = false;
  const std::uint32_t id = add_sleeper(w, 10.0, 20.0, 1);
  for (int tick = 0; tick < 5; ++tick) w.run<&wake_sleepers>();
  EXPECT_NE(w.get<save::Wake>(id), nullptr);
  // The speed is cleared before the ground is looked at, so a waiting sleeper is held still too;
  // the position is written only after that check and stays at 0.
  EXPECT_EQ(w.get<components::Body>(id)->vx, 0.0);
  EXPECT_EQ(w.get<components::Body>(id)->x, 0.0);
  EXPECT_TRUE(w.sent<PlayerWoke>().empty());
  EXPECT_EQ(w.world.resource<ids::Ids>().next, id + 1) << "no id is taken";
}

TEST(WakeSleepers, SleepersWakeInIdOrderAndTheirHorsesTakeTheNextIds) {
  struct Case {
    const char* name;
    bool realm;  // a realm whose centre is 2048
    std::vector<int> horses;
  };
  const Case cases[] = {
      {"no horses: no id is taken", false, {0}},
      {"three horses: three ids in record order", false, {3}},
      {"two sleepers: their horses follow their order", true, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActsWorld w;
    if (c.realm) {
      auto builder = ActsWorld::waystones({});
      builder.realm().header.centre = 2048;
      w.set_realm(builder);
    }
    std::vector<std::uint32_t> sleepers;
    // The size is read before the push, so the sleepers lie at x = 10 and then 20, as `want`
    // expects.
    for (const int horses : c.horses) sleepers.push_back(add_sleeper(w, 10.0 * (1 + sleepers.size()), 20.0, horses));
    const std::uint32_t first_new = w.world.resource<ids::Ids>().next;
    w.run<&wake_sleepers>();

    std::vector<PlayerWoke> want;
    for (std::size_t k = 0; k < sleepers.size(); ++k) {
      want.push_back({.x = 10.0 * (1 + k), .z = 20.0, .heading = 1.25, .player = sleepers[k]});
    }
    EXPECT_EQ(w.sent<PlayerWoke>(), want);
    // `next` runs on across the sleepers. With horses {1, 2} the first sleeper owns `first_new`,
    // the second `first_new` + 1 and + 2, the last of them at x = 2048 + 1.
    std::uint32_t next = first_new;
    const double centre = c.realm ? 2048.0 : 0.0;
    for (std::size_t k = 0; k < sleepers.size(); ++k) {
      const std::uint32_t id = sleepers[k];
      EXPECT_EQ(w.get<save::Wake>(id), nullptr);
      EXPECT_EQ(w.get<travel::Journey>(id), nullptr);
      const components::Body& body = *w.get<components::Body>(id);
      EXPECT_EQ(body.y, 5.0);
      EXPECT_EQ(body.heading, 1.25);
      EXPECT_EQ(w.get<components::Player>(id)->pitch, 0.0);
      for (int h = 0; h < c.horses[k]; ++h, ++next) {
        const riding::Horse* horse = w.get<riding::Horse>(next);
        ASSERT_NE(horse, nullptr);
        EXPECT_EQ(horse->owner, id);
        EXPECT_EQ(w.get<components::Body>(next)->x, centre + h);
        EXPECT_EQ(w.get<components::Body>(next)->z, centre);
      }
    }
    EXPECT_EQ(w.world.resource<ids::Ids>().next, next);
  }
}

TEST(WakeSleepers, AWokenHorseStandsOnTheFloorAsAFreshlySpawnedOneDoes) {
  ActsWorld w;
  ground::insert_ground(w.world, DeckGround(w.loaded));
  const std::uint32_t sleeper = add_sleeper(w, 10.0, 20.0, 1);
  w.run<&wake_sleepers>();
  const components::Body* woken = w.get<components::Body>(sleeper + 1);
  ASSERT_NE(woken, nullptr);
  // Without a realm the centre is 0, so the saved offset (0, 0) is the same spot as this spawn and
  // the two heights can be compared directly.
  const std::uint32_t fresh = spawn_horse(w.world, 0.0, 0.0, 0.5);
  EXPECT_EQ(woken->y, 3.0);
  EXPECT_EQ(woken->y, w.get<components::Body>(fresh)->y);
}

}  // namespace
}  // namespace ov_sim::systems::acts
