/*
 * Checks wolves by stepping small worlds with one player in them, often for a single tick, and
 * reading the states, velocities and cooldowns left behind. A case builds its own world, sets the
 * day phase where night matters, adds the player and then the wolves, and ticks, so nothing
 * carries over between cases. Several cases sit just either side of a limit, which pins the limit
 * down without reaching into the tuning. The ring and pause formulas are tested directly, without
 * a world.
 */
#include "ov_sim/systems/life/wolves.hpp"

#include "ov_sim/systems/fighters/blows.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/testing/hunter_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ov_sim::systems::life::wolves {
namespace {

using testing::HunterSpec;
using testing::HunterWorld;

constexpr double kWolfTestNoon = 0.23;
constexpr double kWolfTestMidnight = 0.73;

// The camp is the pack key, so wolves meant to act as one pack must be given the same `camp`,
// wherever their homes lie.
fighting::Home wolf_den(double x, double z, std::uint32_t camp) {
  return fighting::Home{.home_x = x, .home_z = z, .camp = camp};
}

// A hunting wolf of camp `camp` standing `r` m from the origin in the direction `angle` (0: +z, behind a
// player at the origin facing −z).
HunterSpec wolf_at(double r, double angle, std::uint32_t camp = 0) {
  // Angle π puts the wolf at −z, in the player's view, and π/2 at +x, to the side: r = 4.6 gives
  // about (0, −4.6) and (4.6, 0).
  const double x = r * std::sin(angle);
  const double z = r * std::cos(angle);
  return HunterSpec{
      .x = x, .z = z, .heading = HunterWorld::facing(x, z, 0.0, 0.0), .home = wolf_den(x, z, camp), .alert = 1};
}

// A turn lasts from the wind-up through the lunge, so both states count; testing only the wind-up
// would miss a second wolf starting while the first is still rushing.
bool wolf_attacking(HunterWorld& w, std::uint32_t id) {
  return w.foe(id).state == fighting::kFoeWindUp || w.foe(id).state == hunters::kFoeRush;
}

TEST(WolfTimes, RingAndPauseFollowTheNight) {
  const Tuning t = Tuning::defaults();
  EXPECT_NEAR(wolf_ring(t, 0.0), 6.5, 1e-12);
  EXPECT_NEAR(wolf_ring(t, 1.0), 4.6, 1e-12);
  // Both values blend linearly with the night: halfway, the ring is 6.5 − 0.5 × 1.9 = 5.55 m.
  EXPECT_NEAR(wolf_ring(t, 0.5), 5.55, 1e-12);
  EXPECT_NEAR(wolf_pause(t, 0.0), 1.7, 1e-12);
  EXPECT_NEAR(wolf_pause(t, 1.0), 0.85, 1e-12);
}

TEST(WolfTimes, HalfwayThroughDuskACalmWolfNoticesPreyWithin21Metres) {
  struct Case {
    double distance;
    bool noticed;
  };
  for (const Case& c : std::vector<Case>{{20.9, true}, {21.1, false}}) {
    HunterWorld w;
    w.set_day_phase(0.48);
    w.add_player(c.distance, 0.0);
    // The spec leaves `alert` at its default, so the wolf starts calm and only the tick can raise
    // it.
    const std::uint32_t wolf = w.add_wolf({.home = wolf_den(0.0, 0.0, 0)});
    w.tick();
    EXPECT_EQ(w.mind(wolf).alert, c.noticed ? 1 : 0) << c.distance;
  }
}

TEST(WolfTurns, ThePackPicksTheWolfBehindThePreyAndEveryWolfWaits) {
  struct Case {
    std::string name;
    double phase;
    double ring;
    double attacker_wait;
    double packmate_wait;
  };
  // The waits follow wolf_pause, 0.85 at night and 1.7 by day. A packmate's wait is 0.83 + pause
  // (1.68 and 2.53) and the attacker's is 0.83 + 3.5 × pause (3.805 and 6.78), so a change to the
  // pause tuning shifts all four numbers.
  const std::vector<Case> cases{
      {"night", kWolfTestMidnight, 4.6, 3.805, 1.68},
      {"day", kWolfTestNoon, 6.5, 6.78, 2.53},
  };
  for (const Case& c : cases) {
    HunterWorld w;
    w.set_day_phase(c.phase);
    w.add_player(0.0, 0.0);
    // The wolf behind the prey is added last, so its being picked can't come from the order in
    // which the wolves were added.
    const std::uint32_t front = w.add_wolf(wolf_at(c.ring, 3.141592653589793));
    const std::uint32_t side = w.add_wolf(wolf_at(c.ring, 1.5707963267948966));
    const std::uint32_t behind = w.add_wolf(wolf_at(c.ring, 0.0));
    w.tick();
    EXPECT_EQ(w.foe(behind).state, fighting::kFoeWindUp) << c.name;
    EXPECT_NEAR(w.foe(behind).state_length, 0.45, 1e-12) << c.name;
    EXPECT_NEAR(w.hunter(behind).cooldown, c.attacker_wait, 1e-9) << c.name;
    for (const std::uint32_t other : {front, side}) {
      EXPECT_FALSE(wolf_attacking(w, other)) << c.name;
      EXPECT_NEAR(w.hunter(other).cooldown, c.packmate_wait, 1e-9) << c.name;
    }
    // One message in the whole world shows that no packmate started a wind-up in the same tick.
    EXPECT_EQ(w.acts.sent<fighters::AttackWindUp>().size(), 1u) << c.name;
  }
}

TEST(WolfTurns, FireNearThePreyKeepsEveryWolfFromAttacking) {
  using ov_world::chunk_data::FireProp;
  using ov_world::chunk_data::PropLists;
  using ov_world::chunk_data::TreeProp;
  struct Case {
    std::string name;
    std::function<void(HunterWorld&)> place;
    bool attacks;
  };
  const auto fire_at = [](double x, double z) {
    FireProp fire{};
    fire.x = x;
    fire.z = z;
    PropLists lists{};
    lists.fires.push_back(fire);
    return lists;
  };
  // The distances are measured from the prey: (4.5, 0.5) is 4.53 m away and holds the wolf off,
  // while 5 m does not. The south-west fire is 4.24 m away but filed under another chunk, so the
  // search has to cross chunk borders.
  const std::vector<Case> cases{
      {"nothing near", [](HunterWorld&) {}, true},
      {"a fire prop 4.5 m from the prey", [&](HunterWorld& w) { w.add_props(0, 0, fire_at(4.5, 0.5)); }, false},
      {"a fire prop in the chunk south-west of the prey",
       [&](HunterWorld& w) { w.add_props(-1, -1, fire_at(-3.0, -3.0)); }, false},
      {"a fire prop 5 m from the prey", [&](HunterWorld& w) { w.add_props(0, 0, fire_at(5.0, 0.0)); }, true},
      {"a tree beside the prey",
       [](HunterWorld& w) {
         // At 1 m the tree is nearer than any of the fires, which shows that only fire props
         // count.
         TreeProp tree{};
         tree.x = 1.0;
         PropLists lists{};
         lists.trees.push_back(tree);
         w.add_props(0, 0, lists);
       },
       true},
      {"a fire bolt in flight 3 m from the prey",
       [](HunterWorld& w) {
         // The bolt is on the far side of the prey, 7.6 m from the wolf, so it is nearness to the
         // prey that matters here. The next case puts a projectile of the default kind at the same
         // point and expects an attack.
         w.projectiles().list.push_back({.x = 0.0, .z = -3.0, .kind = fighting::ProjectileKind::FireBolt});
       },
       false},
      {"an arrow in flight 3 m from the prey",
       [](HunterWorld& w) { w.projectiles().list.push_back({.x = 0.0, .z = -3.0}); }, true},
  };
  for (const Case& c : cases) {
    HunterWorld w;
    w.set_day_phase(kWolfTestMidnight);
    w.add_player(0.0, 0.0);
    const std::uint32_t wolf = w.add_wolf(wolf_at(4.6, 0.0));
    c.place(w);
    w.tick();
    EXPECT_EQ(w.foe(wolf).state == fighting::kFoeWindUp, c.attacks) << c.name;
  }
}

TEST(WolfPack, AWolfThatNoticesPreyAlertsItsCalmPackmatesOnly) {
  HunterWorld w;
  const std::uint32_t player = w.add_player(10.0, 0.0);
  const std::uint32_t first = w.add_wolf({.home = wolf_den(0, 0, 0)});
  const std::uint32_t mate = w.add_wolf({.x = 30.0, .home = wolf_den(0, 0, 0)});
  // This wolf is 31.6 m from the player, against 10 m for the first one. All alerts are read after
  // one tick, so the alarm has to spread within the tick in which the prey is noticed.
  const std::uint32_t far_mate = w.add_wolf({.z = 30.0, .home = wolf_den(0, 0, 0)});
  const std::uint32_t stranger = w.add_wolf({.x = 50.0, .home = wolf_den(50, 0, 1)});
  w.tick();
  EXPECT_EQ(w.mind(first).alert, 1);
  EXPECT_EQ(w.mind(mate).alert, 1);
  EXPECT_EQ(w.mind(far_mate).alert, 1);
  EXPECT_EQ(w.mind(stranger).alert, 0);
  // The alerted packmates go for the same prey: both run toward it.
  EXPECT_LT(w.body(mate).vx, 0.0);
  EXPECT_LT(w.body(far_mate).vz, 0.0);
  EXPECT_EQ(w.body(stranger).vx, 0.0);
  (void)player;
}

TEST(WolfPack, OnlyOneWolfOfAPackLungesAtATimeAndEachPackTakesItsOwnTurn) {
  HunterWorld w;
  w.set_day_phase(kWolfTestMidnight);
  const std::uint32_t player = w.add_player(0.0, 0.0);
  // Enough health to outlast 300 ticks, which is 10 s at 30 ticks a second.
  w.health(player) = components::Health{1000.0, 1000.0};
  std::map<std::uint32_t, std::vector<std::uint32_t>> packs;
  for (int k = 0; k < 3; ++k) packs[0].push_back(w.add_wolf(wolf_at(4.6, 0.4 * k, 0)));
  // The second pack stands on the other side of the player with a camp of its own, so its turn
  // must not wait for the first pack's.
  for (int k = 0; k < 2; ++k) packs[1].push_back(w.add_wolf(wolf_at(4.6, 3.0 + 0.5 * k, 1)));
  int windups = 0;
  for (int tick = 0; tick < 300; ++tick) {
    w.tick();
    for (const auto& [camp, wolves] : packs) {
      int attacking = 0;
      for (const std::uint32_t id : wolves) attacking += wolf_attacking(w, id) ? 1 : 0;
      ASSERT_LE(attacking, 1) << "pack " << camp << " tick " << tick;
      if (tick == 0) {
        EXPECT_EQ(attacking, 1) << "pack " << camp << " takes its own first turn";
      }
    }
    // Overwritten, not added up: the sent list grows over the run, so the last size is the total.
    windups = static_cast<int>(w.acts.sent<fighters::AttackWindUp>().size());
    w.move_hunters();
  }
  // Two of these belong to the opening turns, one per pack, so four requires that the turn is
  // given out again.
  EXPECT_GE(windups, 4);
  EXPECT_LT(w.health(player).current, 1000.0) << "some lunges bite";
}

TEST(WolfBreakOff, WoundedHuntingWolvesBreakOffTheLeaderSooner) {
  struct Case {
    std::string name;
    bool leader;  // the wounded wolf is the pack's first
    double health;
    bool breaks;
  };
  // The cases bracket two limits: a leader breaks off somewhere between 59 % and 61 % of its
  // health, a packmate somewhere between 25 % and 59 %.
  const std::vector<Case> cases{
      {"packmate at 25 %", false, 0.25 * 75.0, true},
      {"packmate at 59 %", false, 0.59 * 75.0, false},
      {"leader at 59 %", true, 0.59 * 75.0, true},
      {"leader at 61 %", true, 0.61 * 75.0, false},
  };
  for (const Case& c : cases) {
    HunterWorld w;
    w.add_player(0.0, 0.0);
    // Both stand 20 m off, out of the turn-taking, their den 10 m further out.
    HunterSpec first = wolf_at(20.0, 0.0);
    HunterSpec second = wolf_at(20.0, 1.0);
    first.home = wolf_den(0.0, 30.0, 0);
    second.home = wolf_den(0.0, 30.0, 0);
    (c.leader ? first : second).health = c.health;
    (c.leader ? first : second).max_health = 75.0;
    // The order matters: the wolf added first is the one the cases call the leader.
    const std::uint32_t a = w.add_wolf(first);
    const std::uint32_t b = w.add_wolf(second);
    const std::uint32_t wounded = c.leader ? a : b;
    const std::uint32_t other = c.leader ? b : a;
    w.tick();
    // Alert 2 marks a wolf that has broken off, 1 one that is still hunting; the packmate must
    // stay at 1, since breaking off does not spread.
    EXPECT_EQ(w.mind(wounded).alert, c.breaks ? 2 : 1) << c.name;
    EXPECT_EQ(w.foe(wounded).state == hunters::kFoeFlee, c.breaks) << c.name;
    EXPECT_EQ(w.mind(other).alert, 1) << c.name;
  }
}

TEST(WolfFlight, AHuntingWolfRunsFromFireNearItUntilItsFlightTimeIsOver) {
  HunterWorld w;
  w.add_player(0.0, 0.0);
  const std::uint32_t wolf = w.add_wolf(wolf_at(12.0, 0.0));
  w.projectiles().list.push_back({.x = 0.0, .z = 18.0, .kind = fighting::ProjectileKind::FireBolt});
  w.tick();
  EXPECT_EQ(w.foe(wolf).state, hunters::kFoeFlee);
  EXPECT_NEAR(w.hunter(wolf).flee_time, 1.2, 1e-12);
  // The bolt is 6 m beyond the wolf, so away from it is also toward the player; the state check
  // above is what tells flight from chase.
  EXPECT_LT(w.body(wolf).vz, 0.0) << "away from the fire";
  // With the bolt gone nothing renews the flight, so the 1.2 s run out: 30 ticks are 1.0 s, and
  // the 10 after them make 1.33 s.
  w.projectiles().list.clear();
  for (int i = 0; i < 30; ++i) w.tick();
  EXPECT_EQ(w.foe(wolf).state, hunters::kFoeFlee) << "1 s later";
  for (int i = 0; i < 10; ++i) w.tick();
  EXPECT_NE(w.foe(wolf).state, hunters::kFoeFlee) << "past 1.2 s";
}

}  // namespace
}  // namespace ov_sim::systems::life::wolves
