/*
 * Copies the id map's entities into a reused buffer before running the vitals step on each, so no
 * step runs while the map is being walked.
 */
#include "ov_sim/net/replica/systems.hpp"

#include "ov_sim/systems/combat/swing.hpp"

namespace ov_sim::net::replica {

void replica_vitals(systems::combat::FightParam fight, ov_ecs::Local<VitalsScratch> scratch) {
  std::vector<ov_ecs::Entity>& entities = scratch->entities;
  entities.clear();
  // Read without marking: the walk only collects.
  const ids::IdMap& map = fight.ids.read().map;
  entities.reserve(map.size());
  for (const auto& [id, entity] : map) entities.push_back(entity);
  for (const ov_ecs::Entity entity : entities) systems::combat::vitals_step(fight, entity);
}

}  // namespace ov_sim::net::replica
