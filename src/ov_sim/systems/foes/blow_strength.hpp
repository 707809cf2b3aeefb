// This file defines `blow_strength`, the factor by which a foe's blow on a player is multiplied before
// `blow_reaches` deals it. Skeletons, bears and wolves use it; foes' arrows carry their factor and level in
// the projectile instead.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

namespace ov_sim::systems::foes {

// The attacker's damage factor; in the exploration game also times level_step_factor^gap, with gap = the
// foe's level − the target player's best skill level (0 when the target is no player), held to
// ± level_gap_cap. 1.0 when the attacker is no foe or has no damage factor.
double blow_strength(const combat::FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target);

}  // namespace ov_sim::systems::foes
