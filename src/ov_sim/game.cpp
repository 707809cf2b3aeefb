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
  if (const auto* wake = being->get<save::Wake>()) return GroundPoint{wake->x, wake->z};
  if (const auto* mortal = being->get<belongings::Mortal>(); mortal != nullptr && mortal->death) {
    return GroundPoint{mortal->death->x, mortal->death->z};
  }
  if (const auto* journey = being->get<systems::travel::Journey>()) {
    const auto* realm = world.get_resource<world_data::Realm>();
    if (realm == nullptr || !*realm || journey->waystone >= (*realm)->discovery_sites.size()) return std::nullopt;
    const ov_realm::Point3& at = (*realm)->discovery_sites[journey->waystone].position;
    return GroundPoint{at.x, at.z};
  }
  return std::nullopt;
}

}  // namespace ov_sim::game
