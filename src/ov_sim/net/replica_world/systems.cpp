/*
 * Holds two replica systems: one rebuilds the cart teams by marking and sweeping them against the
 * people of the newest snapshot, the other steps vitals over entities copied from the id map. Both
 * keep their working vectors in `Local` scratch, so later runs reuse the capacity.
 */
#include "ov_sim/net/replica_world/systems.hpp"

#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/systems/combat/swing.hpp"

#include <vector>

namespace ov_sim::net::replica {

void replica_teams(ov_ecs::Res<SimClock> clock, ov_ecs::Res<ground::Ground> ground,
                   ov_ecs::Option<ov_ecs::Res<Replica>> replica,
                   ov_ecs::Option<ov_ecs::ResMut<systems::people::team::Teams>> teams,
                   ov_ecs::Local<TeamsScratch> scratch) {
  using systems::people::team::Team;
  if (!replica || !teams) return;
  const std::uint64_t tick = clock->ticks;
  // Read without marking: a rebuild already made for this tick leaves the teams unchanged.
  const std::vector<Team>& before = teams.read().list;
  // With teams updated at tick 10, runs at 8 and 10 return here and 11 rebuilds; an empty list
  // never stops a rebuild.
  if (!before.empty() && before.front().updated_tick >= tick) return;

  std::vector<view::PersonView>& views = scratch->views;
  view::fill_replica_people(*replica, **ground, tick, views);
  systems::people::team::Teams& out = *teams;
  // Clears every mark; a team survives the erase below only if `follow_or_add` sets it again.
  for (Team& team : out.list) team.seen = 0;
  for (const view::PersonView& person : views) {
    if (person.act != systems::people::team::kCartAct || person.has_height == 1) continue;
    systems::people::team::follow_or_add(out, person.realm_index, person.x, person.z, person.heading, tick);
  }
  std::erase_if(out.list, [](const Team& team) { return team.seen == 0; });
}

void replica_vitals(systems::combat::FightParam fight, ov_ecs::Local<VitalsScratch> scratch) {
  std::vector<ov_ecs::Entity>& entities = scratch->entities;
  entities.clear();
  // Read without marking: the walk only collects.
  const ids::IdMap& map = fight.ids.read().map;
  entities.reserve(map.size());
  // Entities are copied out first, so the map is not being walked while `vitals_step` works with
  // the whole fight parameter.
  for (const auto& [id, entity] : map) entities.push_back(entity);
  for (const ov_ecs::Entity entity : entities) systems::combat::vitals_step(fight, entity);
}

}  // namespace ov_sim::net::replica
