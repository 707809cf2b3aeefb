/*
 * Checks which of a player's wake, fall and journey decides the point, and when there is none.
 * Each table case builds a world of its own, so nothing inserted for one case reaches the next.
 */
#include "ov_sim/game.hpp"

#include "ov_sim/save.hpp"
#include "ov_sim/systems/travel.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ov_sim::game {
namespace {

using testing::ActsWorld;

// What a player carries; each field left empty is not given.
struct Carried {
  std::optional<save::Wake> wake{};
  std::optional<belongings::DeathRecord> death{};
  std::optional<std::uint32_t> journey{};  // the destination waystone
};

TEST(PersonView, AnswersTheWakeThenTheFallThenTheJourney) {
  struct Case {
    std::string_view name;
    Carried carried;
    std::optional<GroundPoint> expected;
  };
  // The wake's y of 2.0 appears in no expected point: only x 5.0 and z -6.0 come through.
  const save::Wake wake{.x = 5.0, .y = 2.0, .z = -6.0};
  const belongings::DeathRecord death{.x = 30.0, .z = 40.0};
  const std::vector<Case> cases = {
      {"nothing: none", {}, std::nullopt},
      {"a wake and a journey: the wake point", {.wake = wake, .journey = 1}, GroundPoint{5.0, -6.0}},
      {"a wake and a fall: the wake point", {.wake = wake, .death = death}, GroundPoint{5.0, -6.0}},
      {"a fall and a journey: the fall's wake point", {.death = death, .journey = 1}, GroundPoint{30.0, 40.0}},
      {"a journey: its waystone", {.journey = 1}, GroundPoint{100.0, -50.0}},
      {"a journey to the last waystone", {.journey = 2}, GroundPoint{-7.0, 8.0}},
      {"a journey past the waystones: none", {.journey = 3}, std::nullopt},
  };
  for (const Case& c : cases) {
    ActsWorld w;
    // Waystones count from 0, so journey 1 leads to (100, -50), journey 2 to the last at (-7, 8),
    // and 3 is the first index past the end.
    w.set_realm(ActsWorld::waystones({{0.0, 0.0}, {100.0, -50.0}, {-7.0, 8.0}}));
    const std::uint32_t id = w.add_player(1.0, 1.0);
    const ov_ecs::Entity e = w.entity(id);
    if (c.carried.wake) w.world.insert(e, *c.carried.wake);
    // The player must already have its `Mortal` here, so the fall is written into it, while a wake
    // or journey is inserted as a new component.
    if (c.carried.death) w.get<belongings::Mortal>(id)->death = *c.carried.death;
    if (c.carried.journey) w.world.insert(e, systems::travel::Journey{.waystone = *c.carried.journey});
    EXPECT_EQ(person_view(w.world, id), c.expected) << c.name;
  }
}

TEST(PersonView, IsNoneForAnUnknownIdOrAJourneyWithoutARealm) {
  ActsWorld w;
  const std::uint32_t id = w.add_player(1.0, 1.0);
  w.world.insert(w.entity(id), systems::travel::Journey{.waystone = 0});
  EXPECT_EQ(person_view(w.world, id), std::nullopt);
  // Neither 0 nor 4242 is the id of a being in this world.
  EXPECT_EQ(person_view(w.world, 0), std::nullopt);
  EXPECT_EQ(person_view(w.world, 4242), std::nullopt);
}

}  // namespace
}  // namespace ov_sim::game
