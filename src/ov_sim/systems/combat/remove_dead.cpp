/*
 * Walks the foes once and drops the killed ones whose kind is removed.
 */
#include "ov_sim/systems/combat/remove_dead.hpp"

namespace ov_sim::systems::combat {

void remove_dead_system(ov_ecs::ResMut<ids::Ids> ids, ov_ecs::Commands commands,
                        ov_ecs::Query<ov_ecs::Entity, const components::Id&, const components::Kind&,
                                      const ov_sim::fighting::Foe&>
                            foes) {
  foes.each([&](ov_ecs::Entity entity, const components::Id& id, const components::Kind& kind,
                const ov_sim::fighting::Foe& foe) {
    if (foe.state != ov_sim::fighting::kFoeKilled || !removed_when_dead(kind.code)) return;
    // From here on a lookup by id misses the foe, while its entity lasts until the queued despawn
    // is applied, after this walk over the query.
    ids->map.erase(id.value);
    commands.entity(entity).despawn();
  });
}

}  // namespace ov_sim::systems::combat
