#include "ov_sim/systems/collision/fall_harm.hpp"

#include "ov_sim/systems/combat/blows.hpp"

namespace ov_sim::systems::collision {

namespace {

// The harm of a fall comes from nobody and is always reported.
constexpr std::uint32_t kFromNobody = 0;
constexpr bool kReported = false;

}  // namespace

void apply_fall_hurts(ov_ecs::ResMut<FallHurts> hurts, combat::FightParam fight) {
  for (const FallHurt& hurt : hurts->list) combat::hurt(fight, hurt.entity, hurt.amount, kFromNobody, kReported);
  hurts->list.clear();
}

}  // namespace ov_sim::systems::collision
