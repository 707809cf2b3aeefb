/*
 * Checks the strength of a foe's blow: the damage factor times 1.12 to the power of foe level
 * minus target level, with that gap held to ten either way. A system receives the fight parameter
 * the function needs, so each test stores a `StrengthAsk` resource, runs `ask_blow_strength` once
 * and reads the answer back from the same resource. The cases also cover waves, where levels do
 * not count, a missing factor, which gives 1, an empty level curve and an attacker that is a
 * player.
 */
#include "ov_sim/systems/foes/blow_strength.hpp"

#include "ov_sim/testing/skeleton_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::foes {
namespace {

// The question put to `blow_strength` inside a system, and its answer.
struct StrengthAsk {
  ov_ecs::Entity attacker{};
  ov_ecs::Entity target{};
  double answer = 0.0;
};

void ask_blow_strength(combat::FightParam fight, ov_ecs::ResMut<StrengthAsk> ask) {
  ask->answer = blow_strength(fight, ask->attacker, ask->target);
}

struct StrengthCase {
  std::string name;
  GameType type;
  std::optional<double> damage_factor;
  std::uint32_t foe_level;
  std::optional<double> player_experience;  // none: the target is no player
  double expected;
};

// Levels on a plain curve: one level per 100 points of experience.
void use_plain_curve(ov_ecs::World& world) {
  // The index is the level and the entry the experience it starts at, so 200 and 250 both give
  // level 2 and 4000 gives level 40.
  LevelCurve& curve = world.resource_mut<LevelCurve>();
  curve.thresholds.clear();
  for (int level = 0; level <= 100; ++level) curve.thresholds.push_back(100.0 * level);
}

double ask(testing::SkeletonWorld& sw, const StrengthCase& c) {
  testing::ActsWorld& w = sw.acts;
  w.world.resource_mut<WorldOptions>().type = c.type;
  fighting::Foe foe{.damage_factor = c.damage_factor, .foe_level = c.foe_level};
  const ov_ecs::Entity attacker = w.world.spawn(components::Kind{components::kKindSkeleton}, components::Body{},
                                                components::Health{60.0, 60.0}, foe, fighting::Skeleton{});
  w.enter(attacker);
  // Replaced below only when the case names an experience. Otherwise the target has just a body
  // and counts as level 0, which gives a level 4 foe a gap of 4.
  ov_ecs::Entity target = w.world.spawn(components::Body{});  // no player
  if (c.player_experience) {
    const std::uint32_t player = sw.add_player(0.0, 0.0);
    w.get<fighting::Gear>(player)->experience = {0.0, *c.player_experience, 0.0, 0.0};
    target = w.entity(player);
  }
  // The answer starts at 0, which no case expects, so a run that wrote nothing would fail the
  // test.
  w.world.insert_resource(StrengthAsk{attacker, target, 0.0});
  w.run<&ask_blow_strength>();
  return w.world.resource<StrengthAsk>().answer;
}

TEST(BlowStrength, ScalesByTheDamageFactorAndTheLevelGap) {
  const double step = 1.12;
  const std::vector<StrengthCase> cases{
      {"level 7 on a player of level 2", GameType::Exploration, 1.0, 7, 200.0, std::pow(step, 5.0)},
      {"level 30 on level 2: capped", GameType::Exploration, 1.0, 30, 250.0, std::pow(step, 10.0)},
      {"level 1 on level 40: capped", GameType::Exploration, 1.0, 1, 4000.0, std::pow(step, -10.0)},
      {"same level: the factor alone", GameType::Exploration, 1.325, 3, 300.0, 1.325},
      {"no player: level 0", GameType::Exploration, 2.0, 4, std::nullopt, 2.0 * std::pow(step, 4.0)},
      {"no player, far above: capped", GameType::Exploration, 1.0, 50, std::nullopt, std::pow(step, 10.0)},
      {"waves: the factor whatever the levels", GameType::Waves, 1.5, 30, 200.0, 1.5},
      {"no damage factor", GameType::Exploration, std::nullopt, 30, 200.0, 1.0},
      {"no damage factor, waves", GameType::Waves, std::nullopt, 30, 200.0, 1.0},
  };
  for (const StrengthCase& c : cases) {
    testing::SkeletonWorld w;
    use_plain_curve(w.world);
    EXPECT_NEAR(ask(w, c), c.expected, 1e-12) << c.name;
  }
  // The table computes its expected values from `step`, so these literals pin the step itself.
  EXPECT_NEAR(std::pow(step, 5.0), 1.762, 5e-4);
  EXPECT_NEAR(std::pow(step, 10.0), 3.106, 5e-4);
  EXPECT_NEAR(std::pow(step, -10.0), 0.322, 5e-4);
}

TEST(BlowStrength, AnEmptyCurvePutsEveryExperiencedPlayerFarAbove) {
  testing::SkeletonWorld w;
  w.world.resource_mut<LevelCurve>().thresholds.clear();
  const StrengthCase c{"empty curve", GameType::Exploration, 1.5, 30, 1.0, 1.5 * std::pow(1.12, -10.0)};
  EXPECT_NEAR(ask(w, c), c.expected, 1e-12);
}

TEST(BlowStrength, AnAttackerThatIsNoFoeHitsAtOne) {
  testing::SkeletonWorld w;
  const std::uint32_t a = w.add_player(0.0, 0.0);
  const std::uint32_t b = w.add_player(1.0, 0.0);
  w.world.insert_resource(StrengthAsk{w.acts.entity(a), w.acts.entity(b), 0.0});
  w.acts.run<&ask_blow_strength>();
  // Compared exactly, without the tolerance of the other tests.
  EXPECT_EQ(w.world.resource<StrengthAsk>().answer, 1.0);
}

}  // namespace
}  // namespace ov_sim::systems::foes
