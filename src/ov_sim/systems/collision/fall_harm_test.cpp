#include "ov_sim/systems/collision/fall_harm.hpp"

#include "ov_sim/fighting.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_sim::systems::collision {
namespace {

// Runs the fall harm system once over `world` with `hurts` landed this tick.
void land(testing::FightWorld& w, std::vector<FallHurt> hurts) {
  w.world().resource_mut<FallHurts>().list = std::move(hurts);
  w.world().resource_mut<events::Events>().log.clear();
  ov_ecs::Schedule schedule{"harm"};
  schedule.add_systems(ov_ecs::system<apply_fall_hurts>());
  ASSERT_TRUE(schedule.initialize(w.world()).has_value());
  schedule.run(w.world());
}

// A fall hurts a knight as a blow from nobody does: each landing in the list's order, reported; one that takes
// his health to nothing kills a knight playing alone (no one to revive him), and a gone being is passed over.
TEST(ApplyFallHurts, HurtsLandingKnightsAsABlowFromNobodyAndAFallThatTakesAllHealthFellsHim) {
  testing::FightWorld w;
  const ov_ecs::Entity knight = w.player(0, 0);
  const ov_ecs::Entity gone = w.foe({.kind = 2, .x = 5});
  w.world().despawn(gone);
  land(w, {{gone, 5.0}, {knight, 17.1}});
  const std::vector<combat::PlayerHurt> hurt = w.sent<combat::PlayerHurt>();
  ASSERT_EQ(hurt.size(), 1u);
  EXPECT_EQ(hurt[0].source, 0u) << "from nobody";
  EXPECT_GT(hurt[0].damage, 0.0);
  EXPECT_DOUBLE_EQ(w.get<components::Health>(knight).current, 100.0 - hurt[0].damage);
  EXPECT_EQ(w.get<fighting::Combat>(knight).state, 0) << "still up";
  EXPECT_TRUE(w.world().resource<FallHurts>().list.empty()) << "the list is drained";

  land(w, {{knight, 500.0}});
  EXPECT_EQ(w.get<components::Health>(knight).current, 0.0);
  EXPECT_EQ(w.get<fighting::Combat>(knight).state, fighting::kCombatFallen);
  EXPECT_EQ(w.sent<combat::PlayerDied>().size(), 1u);
  land(w, {{knight, 5.0}});
  EXPECT_TRUE(w.sent<combat::PlayerHurt>().empty()) << "a fallen knight is hurt no more";
}

}  // namespace
}  // namespace ov_sim::systems::collision
