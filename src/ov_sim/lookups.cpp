#include "ov_sim/lookups.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/ids.hpp"

namespace ov_sim {

namespace {

// The entity the id map holds for `id`, or none. An entity that is not in the world means the map and the
// world disagree, which spawning and despawning never allow.
std::optional<ov_ecs::Entity> mapped_entity(const ov_ecs::World& world, std::uint32_t id) {
  const ids::Ids& ids = world.resource<ids::Ids>();
  const auto found = ids.map.find(id);
  if (found == ids.map.end()) return std::nullopt;
  if (!world.contains(found->second)) ov_base::fatal("the being of id {} is gone from the world", id);
  return found->second;
}

}  // namespace

std::optional<ov_ecs::EntityRef> find_entity(const ov_ecs::World& world, std::uint32_t id) {
  const std::optional<ov_ecs::Entity> entity = mapped_entity(world, id);
  if (!entity) return std::nullopt;
  return world.entity(*entity);
}

std::optional<ov_ecs::EntityMut> find_entity_mut(ov_ecs::World& world, std::uint32_t id) {
  const std::optional<ov_ecs::Entity> entity = mapped_entity(world, id);
  if (!entity) return std::nullopt;
  return world.entity_mut(*entity);
}

std::optional<ov_rules::looks::Looks> looks_of(const ov_ecs::World& world, std::uint32_t id) {
  const std::optional<ov_ecs::EntityRef> entity = find_entity(world, id);
  if (!entity) return std::nullopt;
  const ov_rules::looks::Looks* looks = entity->get<ov_rules::looks::Looks>();
  if (looks == nullptr) return std::nullopt;
  return *looks;
}

ov_rules::looks::Looks* set_looks(ov_ecs::World& world, std::uint32_t id, const ov_rules::looks::Looks& looks) {
  std::optional<ov_ecs::EntityMut> entity = find_entity_mut(world, id);
  // Looked at before it is taken for writing, so that a being without looks is not marked changed.
  if (!entity || !entity->has<ov_rules::looks::Looks>()) return nullptr;
  ov_rules::looks::Looks* stored = entity->get_mut<ov_rules::looks::Looks>();
  *stored = looks;
  return stored;
}

}  // namespace ov_sim
