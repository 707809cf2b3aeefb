/*
 * Finds the being by its id, hands its wake, fall and journey to the travel rule, and keeps x and
 * z of the answer.
 */
#include "ov_sim/game.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/systems/travel.hpp"
#include "ov_sim/world_data.hpp"

namespace ov_sim::game {

std::optional<GroundPoint> person_view(const ov_ecs::World& world, std::uint32_t id) {
  const std::optional<ov_ecs::EntityRef> being = find_entity(world, id);
  if (!being) return std::nullopt;
  // A missing realm is passed on as null, which empties only a journey's answer.
  const auto* realm = world.get_resource<world_data::Realm>();
  const std::optional<ov_realm::Point> at = systems::travel::coming_position(
      being->get<save::Wake>(), being->get<belongings::Mortal>(), being->get<systems::travel::Journey>(),
      realm != nullptr ? realm->realm.get() : nullptr);
  if (!at) return std::nullopt;
  return GroundPoint{at->x, at->z};
}

}  // namespace ov_sim::game
