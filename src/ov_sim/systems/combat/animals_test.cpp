/*
 * Checks the blows on players, wild animals and herd beasts, and the place of a walking beast. The
 * blow tests put their targets straight into the components or resources of a FightWorld, strike
 * inside w.fight, then read health, states, loot and sent events back from that world. Table cases
 * build a fresh world in the loop, so loot and events from one case cannot count in the next.
 */
#include "ov_sim/systems/combat/animals.hpp"

#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim::systems::combat {
namespace {

namespace items = ov_rules::items;
using ov_sim::testing::FightWorld;

TEST(PlayerBlowOnPlayer, HalfTheDamageWhenOpenAndAStaggeredAttackerWhenParried) {
  FightWorld w;
  const auto a = w.player(0.0, 0.0);
  // With heading 0 the bearing from a to b differs from b's heading by half a turn, so even a
  // raised guard would not cover this side.
  const auto b = w.player(0.0, -1.5);  // faces −z, away from a
  // Worn gear can scale the harm, so it is taken off to leave the bare half: 30 damage costs 15
  // health and leaves 85.
  w.get<fighting::Gear>(b).worn.fill(items::kNoItem);
  w.fight([&](FightParam& f) { player_blow_on_player(f, a, b, 30.0, false); });
  EXPECT_EQ(w.get<components::Health>(b).current, 85.0);
  EXPECT_EQ(w.sent<PlayerHurt>().size(), 1u);

  w.get<components::Body>(b).heading = 3.14159265358979;  // now faces a
  w.get<fighting::Combat>(b).blocking = true;
  // The small aux_time puts the guard inside the parry window; a longer one would make this an
  // ordinary block, with chip damage and no stagger for a.
  w.get<fighting::Combat>(b).aux_time = 0.1;
  w.fight([&](FightParam& f) { player_blow_on_player(f, a, b, 30.0, false); });
  EXPECT_EQ(w.get<components::Health>(b).current, 85.0);
  EXPECT_EQ(w.get<fighting::Combat>(a).state, 8);
  EXPECT_EQ(w.get<fighting::Combat>(a).state_duration, 0.8);
  // A player never strikes itself.
  w.fight([&](FightParam& f) { player_blow_on_player(f, a, a, 30.0, false); });
  // The count covers the last fight alone, as the earlier blows did send events.
  EXPECT_EQ(w.event_count(), 0u);
}

TEST(HitWildAnimal, HurtsRabbitsAndDeerOnlyAndKillsWithMeat) {
  struct Case {
    std::string name;
    life::WildKind kind;
    double damage;
    bool hit;
    bool killed;
  };
  // The animal starts with 40 health, so 10 damage leaves 30 and 50 kills. The songbird gets the
  // killing damage too, which shows that its kind is what spares it.
  const std::vector<Case> cases = {
      {"deer hurt", life::WildKind::Deer, 10.0, true, false},
      {"deer killed", life::WildKind::Deer, 50.0, true, true},
      {"songbird ignored", life::WildKind::Songbird, 50.0, false, false},
  };
  for (const Case& c : cases) {
    FightWorld w;
    const auto knight = w.player(0.0, 0.0);
    Wildlife& wild = w.world().resource_mut<Wildlife>();
    // credited_health has to start equal to health: the credit is paid on the loss since the last
    // credit, here 40 down to 30 for the hurt deer.
    wild.animals[1u << 31] = life::WildAnimal{.x = 3.0, .z = 0.0, .health = 40.0, .max_health = 40.0,
                                              .credited_health = 40.0, .life_id = 1u << 31, .kind = c.kind};
    w.fight([&](FightParam& f) {
      // These flags pack to 0x01000101: ranged 1 in the low byte, the bleed bit, and skill 1 in
      // the top byte, which is why experience[1] is read below.
      hit_wild_animal(f, w.world().resource_mut<Wildlife>(), w.id_of(knight), 1u << 31, c.damage,
                      wild_flags(1, true, false, 1));
    });
    const life::WildAnimal& animal = w.world().resource<Wildlife>().animals.at(1u << 31);
    EXPECT_EQ(w.sent<AnimalHit>().size(), c.hit ? 1u : 0u) << c.name;
    EXPECT_EQ(w.sent<WildKilled>().size(), c.killed ? 1u : 0u) << c.name;
    // A hurt survivor flees, while an animal that blows pass over stays in the state it was given.
    const life::WildState expected =
        c.killed ? life::WildState::Dead : (c.hit ? life::WildState::Fleeing : life::WildState::Idle);
    EXPECT_EQ(animal.state, expected) << c.name;
    if (c.hit && !c.killed) {
      EXPECT_EQ(animal.threat_x, 0.0) << c.name;
      EXPECT_EQ(animal.bleed_left, 4.0) << c.name;
      EXPECT_GT(w.get<fighting::Gear>(knight).experience[1], 0.0) << c.name;
    }
    if (c.killed) {
      ASSERT_EQ(w.world().resource<belongings::Loot>().list.size(), 1u);
      EXPECT_EQ(w.world().resource<belongings::Loot>().list[0].kind, items::kMeatLarge);
    }
  }
}

TEST(HitWildAnimal, ALamingBlowLamesForTheAnimalsOwnTimeWhateverTheChillTuning) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  // The chill of a frost blow is no business of a lame deer.
  w.world().resource_mut<Tuning>().chill_per_power = 9.0;
  Wildlife& wild = w.world().resource_mut<Wildlife>();
  wild.animals[1u << 31] = life::WildAnimal{.x = 3.0, .z = 0.0, .health = 40.0, .max_health = 40.0,
                                            .credited_health = 40.0, .life_id = 1u << 31, .kind = life::WildKind::Deer};
  w.fight([&](FightParam& f) {
    // Only the limp bit is set, and 5 damage out of 40 keeps the deer alive to carry the limp.
    hit_wild_animal(f, w.world().resource_mut<Wildlife>(), w.id_of(knight), 1u << 31, 5.0,
                    wild_flags(0, false, true, 0));
  });
  const life::WildAnimal& animal = w.world().resource<Wildlife>().animals.at(1u << 31);
  // The first check ties the limp to the shared constant and the second pins its value, so
  // changing kLimpTime fails here as well.
  EXPECT_EQ(animal.limp_left, life::kLimpTime);
  EXPECT_EQ(animal.limp_left, 4.0);
  EXPECT_EQ(animal.bleed_left, 0.0);
}

TEST(HitBeast, ASlainBeastDropsItsMeatAndAnAlarmWithTimeLeftIsKept) {
  struct Case {
    std::uint8_t kind;
    items::ItemKind meat;
    std::uint32_t count;
  };
  for (const Case c : {Case{4, items::kMeatLarge, 2}, Case{0, items::kMeatSmall, 1}}) {
    FightWorld w;
    Beasts& beasts = w.world().resource_mut<Beasts>();
    // Start and target share x 5, so the beast stands still and its place does not depend on the
    // tick.
    beasts.beasts[7] = life::Beast{.slot = 3, .from_x = 5.0, .target_x = 5.0, .health = 20.0, .life_id = 7, .kind = c.kind};
    beasts.beasts[8] = life::Beast{.slot = 4, .health = 20.0, .life_id = 8, .kind = c.kind};
    // Both beasts belong to herd 0, so the second blow, on beast 8, meets the alarm that the death
    // of beast 7 raised.
    beasts.herds[0] = life::HerdState{.alarm = std::nullopt, .ids = {7, 8}};
    w.fight([&](FightParam& f) {
      hit_beast(f, w.world().resource_mut<Beasts>(), w.world().resource<world_data::Realm>(), 0, 7, 50.0);
    });
    const Beasts& after = w.world().resource<Beasts>();
    EXPECT_EQ(after.beasts.at(7).state, life::BeastState::Dead);
    EXPECT_EQ(after.beasts.at(7).next_think, 1201);
    // The day's dead are kept by slot, 3 here, and not by life id, which is 7.
    EXPECT_TRUE(after.killed_today.at(0).contains(3));
    ASSERT_EQ(w.world().resource<belongings::Loot>().list.size(), 1u);
    EXPECT_EQ(w.world().resource<belongings::Loot>().list[0].kind, c.meat);
    EXPECT_EQ(w.world().resource<belongings::Loot>().list[0].count, c.count);
    ASSERT_TRUE(after.herds.at(0).alarm);
    EXPECT_EQ(after.herds.at(0).alarm->x, 6.0);  // no attacker: 1 m east of the beast
    // This has to be a copy: after refers to the live resource, and comparing that with itself
    // would prove nothing.
    const life::HerdAlarm first = *after.herds.at(0).alarm;
    const std::uint32_t rng = after.rng;
    w.fight([&](FightParam& f) {
      hit_beast(f, w.world().resource_mut<Beasts>(), w.world().resource<world_data::Realm>(), 0, 8, 1.0);
    });
    EXPECT_EQ(*w.world().resource<Beasts>().herds.at(0).alarm, first);
    // An unchanged generator shows that a blow during a running alarm draws no random number,
    // which would shift the later draws.
    EXPECT_EQ(w.world().resource<Beasts>().rng, rng);
  }
}

TEST(BeastPose, WalksAlongItsMoveAndStopsAtTheEnd) {
  FightWorld w;
  const life::Beast beast{.from_x = 0.0, .from_z = 0.0, .target_x = 10.0, .target_z = 0.0, .phase_start = 30, .speed = 2.0,
                    .kind = 1};
  const ground::WorldAccess& ground = *w.world().resource<ground::Ground>();
  // Ticks 30 to 60 are one second, so at speed 2 the beast has gone 2 m. By tick 3000 it would
  // have gone 198 m, but it stops at its target, 10 m away.
  EXPECT_DOUBLE_EQ(beast_pose(ground, beast, 60).x, 2.0);
  EXPECT_DOUBLE_EQ(beast_pose(ground, beast, 3000).x, 10.0);
  EXPECT_DOUBLE_EQ(beast_pose(ground, beast, 60).radius, 0.65);
}

}  // namespace
}  // namespace ov_sim::systems::combat
