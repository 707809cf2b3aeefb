#include "ov_sim/systems/collision/fall_harm.hpp"

#include <algorithm>

namespace ov_sim::systems::collision {

namespace {

// The wound level a harm from nobody is recorded under.
constexpr std::uint32_t kNobody = 0;

}  // namespace

void hurt_from_nobody(const HurtBodies& bodies, ov_ecs::Entity entity, double amount) {
  auto item = bodies.get(entity);
  if (!item) return;
  auto [health, wounds] = *item;
  const double before = health.current;
  health.current = std::max(before - amount, 0.0);
  if (wounds != nullptr) {
    belongings::add_wound(*wounds, kNobody, before - health.current, health.current, health.maximum);
  }
}

void apply_fall_hurts(ov_ecs::ResMut<FallHurts> hurts, HurtBodies bodies) {
  for (const FallHurt& hurt : hurts->list) hurt_from_nobody(bodies, hurt.entity, hurt.amount);
  hurts->list.clear();
}

}  // namespace ov_sim::systems::collision
