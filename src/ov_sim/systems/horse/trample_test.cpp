/*
 * Drives the system `trample` against a small riding world and checks whom a horse strikes, how
 * hard and how often. Each case builds a fresh `Gallop`, places one target, and calls `at()`,
 * which sets the clock and runs the system once. Results are read back from the world: the
 * `HorseTrampled` events counted by `trampled()`, the horse's `struck` list, and the victim's
 * health. The cases sit close to each limit and keep the other conditions satisfied, so that a
 * failure points at one rule.
 */
#include "ov_sim/systems/horse/trample.hpp"

#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/testing/riding_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::systems::horse {
namespace {

// A knight (id 1) galloping on a horse (id 2, radius 0.7) facing -z from the origin, and one target.
struct Gallop {
  // Must stay the first member: the initialisers of `knight` and `horse` call into it, and members
  // are built in the order they are declared.
  testing::RidingWorld w;
  ov_ecs::Entity knight = w.player(1, {});
  ov_ecs::Entity horse = w.horse(2, {});

  // The defaults satisfy the speed limit of 7.0 and let players be struck, so a test that passes
  // nothing varies its target alone.
  explicit Gallop(double speed = 8.0, bool friendly_fire = true) {
    w.mount(knight, horse);
    w.horse_of(horse).speed = speed;
    w.world.insert_resource(WorldOptions{.friendlyFire = friendly_fire});
  }
  ov_ecs::Entity player(double x, double z, std::uint8_t state = 0) {
    const auto e = w.player(10, {.x = x, .z = z, .radius = 0.3}, fighting::Combat{.state = state});
    return e;
  }
  // Later tests rely on these numbers: id 20 appears in the expected `struck` list, and 50 health
  // leaves room for two strikes of 10.
  ov_ecs::Entity foe(double x, double z, std::uint8_t kind, std::uint8_t state = 0) {
    const auto e = w.world.spawn(components::Id{20}, components::Kind{kind},
                                 components::Body{.x = x, .z = z, .radius = 0.3},
                                 components::Health{.current = 50.0, .maximum = 50.0}, fighting::Foe{.state = state});
    w.enter(20, e);
    return e;
  }
  // The events of earlier runs are still counted, which is how two calls of `at()` can add up to
  // 2.
  std::size_t trampled() {
    std::size_t n = 0;
    for (const std::uint8_t k : w.kinds()) n += k == HorseTrampled::kKind ? 1 : 0;
    return n;
  }
  void at(std::uint64_t tick) {
    w.world.resource_mut<SimClock>().ticks = tick;
    w.run<&trample>();
  }
};

TEST(Trample, OnlyARiddenHorseAtSevenMetresPerSecondStrikes) {
  struct Case {
    const char* name;
    double speed;
    bool struck;
  };
  // The limit includes 7.0 itself. Speed is signed, so backing at 20 m/s fails although its
  // magnitude is far above the limit.
  const Case cases[] = {{"7.0 m/s", 7.0, true}, {"6.99 m/s", 6.99, false}, {"backing", -20.0, false}};
  for (const Case& c : cases) {
    Gallop g(c.speed);
    // One metre ahead is well inside the reach of 1.35, which leaves speed as the deciding
    // condition.
    g.foe(0.0, -1.0, components::kKindWolf);
    g.at(100);
    EXPECT_EQ(g.trampled(), c.struck ? 1u : 0u) << c.name;
  }
}

TEST(Trample, TargetsAreChosenByKindStateAndFriendlyFire) {
  struct Case {
    const char* name;
    bool player;
    // A player's combat state when `player` is true, otherwise the foe's kind; `foe_state` matters
    // for foes alone.
    std::uint8_t kind_or_state;
    std::uint8_t foe_state;
    bool friendly_fire;
    bool struck;
  };
  // The foe rows run with friendly fire off, so the skeleton and the wolf show that the option
  // does not protect foes. The downed player runs with it on, so his state is what spares him.
  const Case cases[] = {
      {"a skeleton", false, components::kKindSkeleton, 0, false, true},
      {"a wolf", false, components::kKindWolf, 0, false, true},
      {"a bear", false, components::kKindBear, 0, false, false},
      {"a wolf in state 1", false, components::kKindWolf, 1, false, false},
      {"a killed wolf", false, components::kKindWolf, 7, false, false},
      {"a player with friendly fire", true, 0, 0, true, true},
      {"a player without it", true, 0, 0, false, false},
      {"a downed player", true, 11, 0, true, false},
  };
  for (const Case& c : cases) {
    Gallop g(8.0, c.friendly_fire);
    if (c.player) {
      g.player(0.0, -1.0, c.kind_or_state);
    } else {
      g.foe(0.0, -1.0, c.kind_or_state, c.foe_state);
    }
    g.at(100);
    EXPECT_EQ(g.trampled(), c.struck ? 1u : 0u) << c.name;
  }
}

// The horse faces -z, so a negative z lies ahead. Both limits include their edge: a distance of
// exactly 1.35 strikes, and so does z = 0 beside the horse. The side cases lie 1.0 away, inside
// the reach, so a z of 1e-9 behind is what spares the last one.
TEST(Trample, ReachAndSideDecide) {
  struct Case {
    const char* name;
    double x, z;
    bool struck;
  };
  // Reach: 0.3 + 0.7 + 0.35 = 1.35.
  const Case cases[] = {
      {"at the reach ahead", 0.0, -1.35, true},
      {"a hair beyond", 0.0, -1.35 - 1e-9, false},
      {"abeam", 1.0, 0.0, true},
      {"a hair behind", 1.0, 1e-9, false},
  };
  for (const Case& c : cases) {
    Gallop g;
    g.foe(c.x, c.z, components::kKindSkeleton);
    g.at(100);
    EXPECT_EQ(g.trampled(), c.struck ? 1u : 0u) << c.name;
  }
}

TEST(Trample, TheSameVictimIsStruckAgainOnlyAfterSixtyTicks) {
  struct Case {
    const char* name;
    std::uint64_t later;
    std::size_t strikes;
  };
  // The first strike falls at tick 100. A second run at 159 is still guarded and one at 160
  // strikes again, leaving 40 and 30 health. In both cases the list keeps one entry, so a repeat
  // renews the victim's entry and adds no second one.
  const Case cases[] = {{"59 ticks", 59, 1}, {"60 ticks", 60, 2}};
  for (const Case& c : cases) {
    Gallop g;
    const auto wolf = g.foe(0.0, -1.0, components::kKindWolf);
    g.at(100);
    g.at(100 + c.later);
    EXPECT_EQ(g.trampled(), c.strikes) << c.name;
    EXPECT_EQ(g.w.horse_of(g.horse).struck.size(), 1u) << c.name;
    EXPECT_EQ(g.w.world.get<components::Health>(wolf)->current, 50.0 - 10.0 * c.strikes) << c.name;
  }
}

TEST(Trample, AStrikeLetsGoOfTheVictimsWhoseRepeatGuardHasRunOut) {
  Gallop g;
  g.foe(0.0, -1.0, components::kKindWolf);
  auto& struck = g.w.horse_of(g.horse).struck;
  // More victims than the horse's wire record carries, struck long ago, and one struck 30 ticks ago.
  for (std::uint32_t id = 1000; id < 2100; ++id) struck.push_back({id, 10});
  // At tick 100 this entry is 30 ticks old and must stay, while the 1100 entries from tick 10 are
  // 90 old and must go.
  struck.push_back({3000, 70});
  g.at(100);
  EXPECT_EQ(g.trampled(), 1u);
  // The comparison depends on order: the new entry for 20 is expected before 3000, although 3000
  // was in the list first.
  EXPECT_EQ(g.w.horse_of(g.horse).struck, (std::vector<::ov_sim::riding::Struck>{{20, 100}, {3000, 70}}));
}

TEST(Trample, WildAnimalsWithinOneMetreOfTheHorsesRadiusAreStruck) {
  struct Case {
    const char* name;
    double distance;
    bool struck;
  };
  // The horse's radius of 0.7 plus one metre gives 1.70, and the two distances lie 0.01 to either
  // side of it.
  const Case cases[] = {{"0.99 m beyond the radius", 1.69, true}, {"1.01 m", 1.71, false}};
  for (const Case& c : cases) {
    Gallop g;
    Wildlife wild;
    wild.animals[30] = life::WildAnimal{.z = -c.distance, .health = 40.0, .max_health = 40.0,
                                        .kind = life::WildKind::Deer};
    g.w.world.insert_resource(wild);
    g.at(100);
    // Animals live in the `Wildlife` resource and not as entities, so the health is read back from
    // there; a strike takes 10 here too.
    EXPECT_EQ(g.w.world.resource<Wildlife>().animals.at(30).health, c.struck ? 30.0 : 40.0)
        << c.name;
  }
}

TEST(Trample, TheRiderIsNeverAmongTheTargetsAndARiderWhoIsNotAPlayerHarmsNothing) {
  Gallop g;
  // The knight is within reach and friendly fire is on, so being the rider is the one thing that
  // exempts him.
  g.w.body(g.knight).z = -1.0;  // even standing in front
  g.at(100);
  EXPECT_EQ(g.trampled(), 0u);

  testing::RidingWorld w;
  // This rider has no `Player` component, so the link is made by hand from both ends:
  // `Rider::horse` here and the horse's `rider` below. Speed 10 and a wolf one metre ahead would
  // otherwise make a strike.
  const auto person = w.world.spawn(components::Id{1}, components::Body{}, riding::Rider{.horse = 2});
  w.enter(1, person);
  const auto horse = w.horse(2, {});
  w.horse_of(horse).rider = 1;
  w.horse_of(horse).speed = 10.0;
  w.world.insert_resource(WorldOptions{});
  const auto wolf = w.world.spawn(components::Id{3}, components::Kind{components::kKindWolf},
                                  components::Body{.z = -1.0, .radius = 0.3},
                                  components::Health{.current = 5.0, .maximum = 5.0}, fighting::Foe{});
  w.enter(3, wolf);
  w.run<&trample>();
  EXPECT_EQ(w.world.get<components::Health>(wolf)->current, 5.0);
}

}  // namespace
}  // namespace ov_sim::systems::horse
