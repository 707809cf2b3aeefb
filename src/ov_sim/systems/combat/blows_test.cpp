/*
 * Runs the blow, guard and harm operations one at a time in a small fight world and checks what
 * they leave behind. A test spawns players and foes, sets the components it cares about directly,
 * calls the operation inside `fight`, then reads back health, states and the events sent. Events
 * are those of the latest `fight` run, so a second run can be checked for silence after a first
 * that sent some. Loops over cases build a new world each time, so that no cool-down, mark or lost
 * health carries over.
 */
#include "ov_sim/systems/combat/blows.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace ov_sim::systems::combat {
namespace {

using ov_rules::items::EffectKind;
using ov_sim::testing::FightWorld;
using ov_sim::testing::FoeSpec;

using ov_base::kPi;

TEST(InGuardArc, HoldsInFrontUpToHalfTheArcAndNotBehind) {
  // A defender at the origin facing heading 0 looks towards −z.
  struct Case {
    std::string name;
    double source_x;
    double source_z;
    bool inside;
  };
  // Half of the 120° arc passed below, in radians. The two edge cases lie a millionth of a radian
  // either side of it, so rounding in the sine and cosine cannot decide them.
  const double edge = 60.0 * kPi / 180.0;
  const std::vector<Case> cases = {
      {"straight ahead", 0.0, -3.0, true},
      {"just inside the edge", -ov_base::sin(edge - 1e-6) * 3, -ov_base::cos(edge - 1e-6) * 3, true},
      {"just outside the edge", -ov_base::sin(edge + 1e-6) * 3, -ov_base::cos(edge + 1e-6) * 3, false},
      {"to the side", 3.0, 0.0, false},
      {"behind", 0.0, 3.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(in_guard_arc(0.0, 0.0, 0.0, c.source_x, c.source_z, 120.0), c.inside) << c.name;
  }
  // Headings are not wrapped: a heading of 2π + 0.1 faces as 0.1 does.
  EXPECT_TRUE(in_guard_arc(0.0, 0.0, 2.0 * kPi, 0.0, -3.0, 120.0));
}

struct GuardCase {
  std::string name;
  double attacker_z;  // the attacker stands on the z axis; the foe at the origin faces −z
  bool heavy;
  bool landed;
  // How many `BlowBlocked` and `GuardBroken` events the single blow must send.
  std::size_t blocked;
  std::size_t broken;
};

TEST(ApplyBlow, AShieldedFoeCatchesLightBlowsFromTheFrontAndIsBrokenByHeavyOnes) {
  const std::vector<GuardCase> cases = {
      {"light from in front", -1.5, false, false, 1, 0},
      {"light from behind", 1.5, false, true, 0, 0},
      {"heavy from in front", -1.5, true, true, 0, 1},
  };
  for (const GuardCase& c : cases) {
    FightWorld w;
    const auto knight = w.player(0.0, c.attacker_z);
    const auto bones = w.foe({.guard = 1, .state = 2});
    bool landed = false;
    w.fight([&](FightParam& f) { landed = apply_blow(f, knight, bones, 10.0, 0.0, {.heavy = c.heavy}); });
    EXPECT_EQ(landed, c.landed) << c.name;
    EXPECT_EQ(w.sent<BlowBlocked>().size(), c.blocked) << c.name;
    EXPECT_EQ(w.sent<GuardBroken>().size(), c.broken) << c.name;
    // The foe starts at 60, so a landed blow of 10 leaves 50. The heavy case gives the same 50:
    // weight breaks the guard but adds no damage here.
    EXPECT_EQ(w.get<components::Health>(bones).current, c.landed ? 50.0 : 60.0) << c.name;
    if (c.broken != 0) {
      // This is `tune::kFoeGuardCooldown`. The next blow is light and comes from the same spot in
      // front, where the first case was blocked, so only the cool-down can let it through.
      EXPECT_EQ(w.get<fighting::Foe>(bones).guard_cooldown, 2.5);
      // Within the cool-down the next light blow is not guarded.
      w.fight([&](FightParam& f) { landed = apply_blow(f, knight, bones, 10.0, 0.0, {}); });
      EXPECT_TRUE(landed);
    }
  }
}

TEST(ApplyBlow, AFrozenFoeShattersForTwiceTheDamageAndNeverGuards) {
  FightWorld w;
  const auto knight = w.player(0.0, -1.5);
  const auto bones = w.foe({.guard = 1});
  // A hold time above 0 is what makes the foe frozen. The attacker stands in front of the shield,
  // so the landed light blow also shows that the guard was passed over.
  w.get<fighting::Foe>(bones).hold_time = 1.0;
  w.fight([&](FightParam& f) { EXPECT_TRUE(apply_blow(f, knight, bones, 10.0, 0.0, {.fire = true})); });
  ASSERT_EQ(w.sent<FoeShattered>().size(), 1u);
  EXPECT_TRUE(w.sent<FoeShattered>()[0].fire);
  EXPECT_EQ(w.get<fighting::Foe>(bones).hold_time, 0.0);
  // 60 − 10 × 2 = 40. The hold is already cleared, so a following blow would not be doubled again.
  EXPECT_EQ(w.get<components::Health>(bones).current, 40.0);
}

TEST(ApplyBlow, ALightBlowLateInAWindUpDoesNotInterruptIt) {
  struct Case {
    double left;  // seconds left of the wind-up
    bool flinches;
  };
  // The two cases lie on either side of the commit time: with 0.15 s left the foe carries on with
  // its attack, with 0.25 s left it is still staggered.
  for (const Case c : {Case{0.15, false}, Case{0.25, true}}) {
    FightWorld w;
    const auto knight = w.player(0.0, -1.5);
    const auto bones = w.foe({});
    fighting::Foe& foe = w.get<fighting::Foe>(bones);
    foe.state = fighting::kFoeWindUp;
    foe.state_length = 1.0;
    // State time counts up towards the state's length, so 0.15 s left means 0.85 s of the 1 s
    // wind-up has passed.
    foe.state_time = 1.0 - c.left;
    w.fight([&](FightParam& f) { apply_blow(f, knight, bones, 5.0, 0.0, {}); });
    EXPECT_EQ(w.get<fighting::Foe>(bones).state == fighting::kFoeStagger, c.flinches) << c.left;
  }
}

TEST(ApplyBlow, ABearShrugsOffLightBlowsAndIsPushedLess) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  const auto bear = w.foe({.kind = 6, .z = -2.0, .health = 300.0});
  w.fight([&](FightParam& f) { apply_blow(f, knight, bear, 5.0, 1.5, {}); });
  EXPECT_NE(w.get<fighting::Foe>(bear).state, fighting::kFoeStagger);
  // Knocked along −z at 1.5 / 0.15 × 0.15 m/s.
  EXPECT_DOUBLE_EQ(w.get<components::Body>(bear).vz, -1.5);
  // In the sum above, the divisor is this duration and the multiplier is the bear's knock factor,
  // two values that merely happen to be equal. 1.5 m in 0.15 s would be 10 m/s; the factor makes
  // it 1.5 m/s, which covers 0.225 m in that time.
  EXPECT_EQ(w.get<fighting::Foe>(bear).knockback_time, 0.15);
}

TEST(ApplyBlow, ADummyComesBackToFullHealthAndNeverDies) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  const auto dummy = w.foe({.kind = 1, .z = -1.0, .health = 20.0});
  // The foe query only asks whether this component is present, so an empty one is enough to turn
  // the foe into a dummy.
  w.world().insert(dummy, fighting::Dummy{});
  w.fight([&](FightParam& f) { EXPECT_TRUE(apply_blow(f, knight, dummy, 50.0, 0.0, {})); });
  // The blow of 50 exceeds the dummy's 20, yet it counts as landed and the health is full again
  // within the same run.
  EXPECT_EQ(w.get<components::Health>(dummy).current, 20.0);
  EXPECT_TRUE(w.sent<FoeSlain>().empty());
}

TEST(ApplyBlow, ADeadFoeTakesNoFurtherBlowAndIsNotLootedAgain) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  const auto bones = w.foe({.z = -1.0, .health = 10.0});
  w.fight([&](FightParam& f) { EXPECT_TRUE(apply_blow(f, knight, bones, 50.0, 0.0, {.skill = 0})); });
  EXPECT_EQ(w.sent<FoeSlain>().size(), 1u);
  EXPECT_EQ(w.get<fighting::Foe>(bones).state, fighting::kFoeKilled);
  // Counted after the kill, so the check below holds whatever the first blow dropped.
  const std::size_t loot = w.world().resource<belongings::Loot>().list.size();
  w.fight([&](FightParam& f) { EXPECT_FALSE(apply_blow(f, knight, bones, 50.0, 0.0, {.skill = 0})); });
  EXPECT_EQ(w.event_count(), 0u);
  EXPECT_EQ(w.world().resource<belongings::Loot>().list.size(), loot);
}

TEST(ApplyBlow, TheMarkedFoeTakesTheMarkFactorAndTheMarkIsSpent) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  const auto bones = w.foe({.z = -1.0});
  // The mark is held by the player as the foe's simulation id, with 0 for no mark.
  w.get<fighting::Combat>(knight).marked = w.id_of(bones);
  w.fight([&](FightParam& f) { apply_blow(f, knight, bones, 10.0, 0.0, {}); });
  ASSERT_EQ(w.sent<BlowLanded>().size(), 1u);
  EXPECT_TRUE(w.sent<BlowLanded>()[0].marked);
  // The event carries the damage after the factors: 10 × 2 for the mark.
  EXPECT_EQ(w.sent<BlowLanded>()[0].damage, 20.0);
  EXPECT_EQ(w.get<fighting::Combat>(knight).marked, 0u);
}

TEST(LevelGapFactor, IsCappedAtTenLevelsAndOffWithoutLevelOrScaling) {
  struct Case {
    std::string name;
    GameType type;
    std::optional<std::uint32_t> foe_level;
    std::uint32_t player_level;
    double factor;
  };
  // 25 on 3 is a gap of 22 held to 10, a factor of about 3.11; 0 on 30 is held to −10, about 0.32;
  // 4 on 2 stays below the cap and gives 1.2544.
  const std::vector<Case> cases = {
      {"25 on 3 is capped", GameType::Exploration, 3, 25, ov_base::pow(1.12, 10.0)},
      {"0 on 30 is capped", GameType::Exploration, 30, 0, ov_base::pow(1.12, -10.0)},
      {"4 on 2", GameType::Exploration, 2, 4, ov_base::pow(1.12, 2.0)},
      {"no level", GameType::Exploration, std::nullopt, 25, 1.0},
      {"waves game", GameType::Waves, 3, 25, 1.0},
  };
  for (const Case& c : cases) {
    WorldOptions options;
    options.type = c.type;
    FightWorld w(options);
    const auto knight = w.player(0.0, 0.0);
    const auto bones = w.foe({.level = c.foe_level});
    // Experience equal to a threshold already counts as that level. Raising one skill is enough,
    // because the factor uses the highest of the four.
    w.get<fighting::Gear>(knight).experience[1] = w.world().resource<LevelCurve>().thresholds[c.player_level];
    w.fight([&](FightParam& f) { EXPECT_DOUBLE_EQ(level_gap_factor(f, knight, bones), c.factor) << c.name; });
  }
}

TEST(GuardBlow, ParriesEarlyBlocksLateAndBreaksOnHeavyBlows) {
  struct Case {
    std::string name;
    double guard_time;
    bool heavy;
    GuardResult result;
    bool chip;
    std::uint8_t state;
  };
  const std::vector<Case> cases = {
      {"raised 0.1 s before", 0.1, false, GuardResult::Parried, false, 0},
      {"raised 0.3 s before", 0.3, false, GuardResult::Blocked, true, 0},
      {"heavy on an old guard", 0.3, true, GuardResult::Blocked, true, 8},
  };
  for (const Case& c : cases) {
    FightWorld w;
    const auto knight = w.player(0.0, 0.0);
    fighting::Combat& combat = w.get<fighting::Combat>(knight);
    combat.blocking = true;
    // Seconds since the guard was raised. The parry window ends somewhere between the 0.1 and 0.3
    // of the cases.
    combat.aux_time = c.guard_time;
    GuardResult result = GuardResult::Open;
    w.fight([&](FightParam& f) { result = guard_blow(f, knight, 0.0, -2.0, 99, 20.0, c.heavy); });
    EXPECT_EQ(result, c.result) << c.name;
    const fighting::Gear& gear = w.get<fighting::Gear>(knight);
    // A block lets a fifth of the blow through, 4 of 20, which both gear effects then scale. They
    // are read from the player's own gear, so the check holds for whatever it wears.
    const double chip = 20.0 * 0.2 * gear_factor(gear, EffectKind::BlockedDamage) *
                        gear_factor(gear, EffectKind::DamageTaken);
    EXPECT_DOUBLE_EQ(w.get<components::Health>(knight).current, 100.0 - (c.chip ? chip : 0.0)) << c.name;
    EXPECT_EQ(w.get<fighting::Combat>(knight).state, c.state) << c.name;
    EXPECT_EQ(w.sent<BlowParried>().size(), c.result == GuardResult::Parried ? 1u : 0u) << c.name;
    EXPECT_EQ(w.sent<GuardBroken>().size(), c.state == 8 ? 1u : 0u) << c.name;
    // A quiet chip that leaves the player standing sends no `PlayerHurt`.
    EXPECT_TRUE(w.sent<PlayerHurt>().empty()) << c.name;
  }
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  w.get<fighting::Combat>(knight).blocking = true;
  // The guard is up but the source is behind the player, so the arc alone decides. `Open` leaves
  // the harm to the caller.
  w.fight([&](FightParam& f) { EXPECT_EQ(guard_blow(f, knight, 0.0, 2.0, 99, 20.0, false), GuardResult::Open); });
}

TEST(Hurt, HarmRunningOutDownsWithATeammateAndKillsAlone) {
  struct Case {
    std::string name;
    bool revives;
    int players;
    std::uint8_t state;
  };
  const std::vector<Case> cases = {
      {"reviving, two players", true, 2, fighting::kCombatDown},
      {"reviving, alone", true, 1, fighting::kCombatFallen},
      {"no reviving, two players", false, 2, fighting::kCombatFallen},
  };
  for (const Case& c : cases) {
    WorldOptions options;
    options.revives = c.revives;
    FightWorld w(options);
    const auto knight = w.player(0.0, 0.0);
    // The teammate only has to exist; its distance and state are not set up for the rescue.
    if (c.players == 2) w.player(5.0, 5.0);
    w.fight([&](FightParam& f) { hurt(f, knight, 1000.0, 0, true); });
    EXPECT_EQ(w.get<fighting::Combat>(knight).state, c.state) << c.name;
    EXPECT_EQ(w.get<components::Health>(knight).current, 0.0) << c.name;
    // Sent although the call was quiet, because the harm took the player to 0.
    EXPECT_EQ(w.sent<PlayerHurt>().size(), 1u) << c.name;
    EXPECT_EQ(w.sent<PlayerDowned>().size(), c.state == fighting::kCombatDown ? 1u : 0u) << c.name;
    EXPECT_EQ(w.sent<PlayerDied>().size(), c.state == fighting::kCombatFallen ? 1u : 0u) << c.name;
    // Out of the fight, further harm changes nothing and sends nothing.
    w.fight([&](FightParam& f) { hurt(f, knight, 10.0, 0, false); });
    // The second call is not quiet, so the silence comes from the player's state and not from that
    // flag.
    EXPECT_EQ(w.event_count(), 0u) << c.name;
  }
}

TEST(Hurt, HarmFromAFoeKeepsTheWoundListToTheMissingHealth) {
  FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  const auto bones = w.foe({.level = 3});
  // With nothing worn the gear factor is 1, so the harm of 1 arrives unscaled.
  w.get<fighting::Gear>(knight).worn.fill(ov_rules::items::kNoItem);
  w.get<components::Health>(knight).current = 94.0;
  w.get<belongings::Wounds>(knight).list = {{10.0, 3}};
  w.fight([&](FightParam& f) { hurt(f, knight, 1.0, w.id_of(bones), false); });
  // Health falls from 94 to 93, so 7 is missing. The old wound of 10 and the new harm, both of
  // level 3, must end as one wound of 7.
  const std::vector<belongings::Wound> expected = {{7.0, 3}};
  EXPECT_EQ(w.get<belongings::Wounds>(knight).list, expected);
  EXPECT_EQ(w.get<fighting::Vitals>(knight).last_hurt, static_cast<std::int64_t>(w.world().resource<SimClock>().ticks));
}

}  // namespace
}  // namespace ov_sim::systems::combat
