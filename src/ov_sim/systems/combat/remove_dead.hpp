// This file defines `remove_dead_system`, which takes every dead skeleton, wolf, bear and kind-1 foe out of the
// world in the tick it is found dead, id and all. Fighters (kind 4) and horses (kind 3) that carry `Foe` are
// left to their own systems even when dead.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"

namespace ov_sim::systems::combat {

// Whether a dead foe of this kind is removed.
constexpr bool removed_when_dead(std::uint8_t kind) {
  return kind == components::kKindPerson || kind == components::kKindSkeleton || kind == components::kKindWolf ||
         kind == components::kKindBear;
}

// Place: alone in set `RemoveDead`, after the sets in which foes fight and die and before `Director`. Removes
// the id from `Ids` at once and queues the despawn.
void remove_dead_system(ov_ecs::ResMut<ids::Ids> ids, ov_ecs::Commands commands,
                        ov_ecs::Query<ov_ecs::Entity, const components::Id&, const components::Kind&,
                                      const ov_sim::fighting::Foe&>
                            foes);

}  // namespace ov_sim::systems::combat
