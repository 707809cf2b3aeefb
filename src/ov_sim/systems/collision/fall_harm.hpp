// This file defines `apply_fall_hurts`, which hurts the bodies that landed hard this tick: it drains
// `FallHurts` (filled by the body movement just before it) and hurts each body, in the order the movement
// listed them, through the fighting systems' shared harm (`combat::hurt`, harm from nobody that is always
// reported), so that a fall hurts by the same rules, events and deaths as a blow: a knight whose health it
// takes to nothing falls (or is downed where teammates may revive him).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

namespace ov_sim::systems::collision {

// The fall harm system. An entity that is gone or is no fighter is passed over.
//
// Place: set `Move`, second of its chain, after the body movement and before the boats.
void apply_fall_hurts(ov_ecs::ResMut<FallHurts> hurts, combat::FightParam fight);

}  // namespace ov_sim::systems::collision
