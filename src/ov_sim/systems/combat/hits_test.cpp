/*
 * Pins the numbers of a projectile's hit by striking a skeleton once or a few times and reading
 * its health, timers and the events sent. Each case builds a new `Range`, so no chill, freeze or
 * lost health carries over from another case. A shot goes straight into `projectile_hit_foe`
 * through `FightWorld::fight`, without flight or collision, and the limits of power, range and
 * height are tried on both sides.
 */
#include "ov_sim/systems/combat/hits.hpp"

#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_sim::systems::combat {
namespace {

using ov_sim::fighting::Projectile;
using ov_sim::fighting::ProjectileKind;
using ov_sim::testing::FightWorld;
using ov_sim::testing::FoeSpec;

// A knight without skill or worn gear at (0, 0, 5) and a sturdy skeleton at the origin, so that the numbers
// handed to the blow are the health the skeleton loses.
struct Range {
  // The world must stay the first member: members are initialised in the order of their
  // declaration, and the two entities below are made in it.
  FightWorld w;
  ov_ecs::Entity knight = w.player(0.0, 5.0);
  ov_ecs::Entity target = w.foe({.health = 500.0});

  // With all worn slots emptied, the gear factors are 1 and the expected values need no
  // correction.
  Range() { w.get<fighting::Gear>(knight).worn.fill(ov_rules::items::kNoItem); }

  // One hit of `kind` at `power` from the knight, in `rain` (0 to 1), with `nearby` for lightning's leap.
  void hit(ProjectileKind kind, double power, double rain = 0.0, std::vector<NearbyBody> nearby = {}) {
    const Projectile shot{.vz = -20.0, .power = power, .owner = w.id_of(knight), .kind = kind};
    w.fight([&](FightParam& f) { projectile_hit_foe(f, rain, nearby, knight, target, shot); });
  }
  // Holds only for foes made with 500 health, as both skeletons in the leap cases are.
  double lost(ov_ecs::Entity foe) { return 500.0 - w.get<components::Health>(foe).current; }
  fighting::Foe& foe() { return w.get<fighting::Foe>(target); }
};

TEST(ProjectileHitFoe, AKnightWithoutSkillOrGearDealsTheBaseNumbers) {
  Range r;
  r.w.fight([&](FightParam& f) {
    const ShotFactors factors = shot_factors(f, r.knight);
    EXPECT_EQ(factors.ranged * factors.ranged_gear, 1.0);
    EXPECT_EQ(factors.spell * factors.spell_gear, 1.0);
  });
}

TEST(ProjectileHitFoe, AnArrowGrowsWithItsDrawAndAWeakOneCannotMakeTheFoeFlinch) {
  {
    Range r;
    r.hit(ProjectileKind::Arrow, 1.0);
    EXPECT_EQ(r.lost(r.target), 45.0);
  }
  {
    Range r;
    const std::uint8_t before = r.foe().state;
    r.hit(ProjectileKind::Arrow, 0.5);
    // Halfway between a minimum of 12 and a maximum of 45.
    EXPECT_EQ(r.lost(r.target), 28.5);
    EXPECT_EQ(r.foe().state, before) << "below 0.95 the foe does not flinch";
  }
}

TEST(ProjectileHitFoe, AFireBoltInFullRainDealsSevenTenthsOfItsDryDamage) {
  Range dry;
  dry.hit(ProjectileKind::FireBolt, 1.0);
  Range wet;
  wet.hit(ProjectileKind::FireBolt, 1.0, 1.0);
  EXPECT_EQ(dry.lost(dry.target), 20.0);
  EXPECT_DOUBLE_EQ(wet.lost(wet.target), 0.7 * 20.0);
  wet.w.fight([&](FightParam& f) {
    // `projectile_damage` has its own copy of the fire bolt formula, so the rain is checked there
    // as well.
    EXPECT_DOUBLE_EQ(projectile_damage(f, 1.0, 1.0, ProjectileKind::FireBolt, wet.knight),
                     0.7 * projectile_damage(f, 0.0, 1.0, ProjectileKind::FireBolt, wet.knight));
  });
}

TEST(ProjectileHitFoe, AnIceShardChillsFirstAndFreezesAChilledFoeOrAtFullCharge) {
  {
    Range r;
    r.hit(ProjectileKind::IceShard, 1.0);
    EXPECT_EQ(r.foe().slow_time, 4.0);
    EXPECT_EQ(r.foe().hold_time, 0.0) << "a first shard only chills";
    EXPECT_TRUE(r.w.sent<FoeFrozen>().empty());
    r.hit(ProjectileKind::IceShard, 1.0);
    EXPECT_EQ(r.foe().hold_time, 2.0) << "a second shard on the chilled foe freezes it";
    EXPECT_EQ(r.w.sent<FoeFrozen>().size(), 1u);
    // A third shard on the frozen foe shatters the freeze and does not freeze it again.
    r.hit(ProjectileKind::IceShard, 1.0);
    // The second shard's 2.0 is gone, which the blow must have done, since the code after it only
    // ever sets a freeze.
    EXPECT_EQ(r.foe().hold_time, 0.0);
    // `sent` shows the events of the latest `fight` call, so the freeze sent by the second shard
    // no longer counts here.
    EXPECT_TRUE(r.w.sent<FoeFrozen>().empty());
  }
  {
    Range r;
    // Exactly the full charge, which is included; the foe has no chill yet, so the power alone
    // causes the freeze.
    r.hit(ProjectileKind::IceShard, 1.95);
    EXPECT_EQ(r.foe().hold_time, 2.0) << "a full charge freezes at once";
    const std::vector<FoeFrozen> frozen = r.w.sent<FoeFrozen>();
    ASSERT_EQ(frozen.size(), 1u);
    // The skeleton stands at height 0 and the event is placed 1 m above it.
    EXPECT_EQ(frozen[0].y, 1.0);
  }
}

TEST(ProjectileHitFoe, LightningLeapsToTheEdgeOfItsRangeAndWithinItsHeights) {
  struct Case {
    const char* name;
    double power;
    double x, y;  // the second skeleton, radius 0.5
    bool leaps;
  };
  // The limits are inclusive: a centre at 7.5 m less the radius of 0.5 is exactly 7 m and still
  // leaps. Power 2 reaches 7 × 1.25 = 8.75 m, so the centre may be at 9.25 m.
  const Case cases[] = {
      {"power 1: its edge at 7 m", 1.0, 7.5, 0.0, true},
      {"power 1: its edge past 7 m", 1.0, 7.51, 0.0, false},
      {"power 2: its edge at 8.75 m", 2.0, 9.25, 0.0, true},
      {"power 2: its edge past 8.75 m", 2.0, 9.26, 0.0, false},
      {"2.5 m above", 1.0, 3.0, 2.5, true},
      {"more than 2.5 m above", 1.0, 3.0, 2.51, false},
      {"2 m below", 1.0, 3.0, -2.0, true},
      {"more than 2 m below", 1.0, 3.0, -2.01, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Range r;
    const ov_ecs::Entity second = r.w.foe({.x = c.x, .y = c.y, .radius = 0.5, .health = 500.0});
    // The struck skeleton is listed first and is the nearest, so a leap to the second also shows
    // that the first is passed over.
    r.hit(ProjectileKind::Lightning, c.power, 0.0,
          {{r.w.id_of(r.target), r.target}, {r.w.id_of(second), second}});
    EXPECT_EQ(r.w.sent<LightningLeap>().size(), c.leaps ? 1u : 0u);
    // The first blow is 24 × power, so the second skeleton loses 14.4 at power 1 and 28.8 at power
    // 2.
    EXPECT_NEAR(r.lost(second), c.leaps ? 0.6 * 24.0 * c.power : 0.0, 1e-9) << "0.6 of the first blow";
  }
}

TEST(ProjectileHitFoe, BramblesHandHalfTheirDamageAndRootLongerWithPower) {
  struct Case {
    double power;
    double lost;
    double rooted;
  };
  // A base of 6 is halved to 3 and then multiplied by the power, while the root of 4 seconds grows
  // by only half of the added power, to 6.
  const Case cases[] = {{1.0, 3.0, 4.0}, {2.0, 6.0, 6.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.power);
    Range r;
    r.hit(ProjectileKind::Brambles, c.power);
    EXPECT_EQ(r.lost(r.target), c.lost);
    EXPECT_EQ(r.foe().root_time, c.rooted);
    const std::vector<FoeRooted> rooted = r.w.sent<FoeRooted>();
    ASSERT_EQ(rooted.size(), 1u);
    EXPECT_EQ(rooted[0].seconds, c.rooted);
    EXPECT_EQ(rooted[0].owner, r.w.id_of(r.knight));
  }
}

}  // namespace
}  // namespace ov_sim::systems::combat
