// This file defines `loot_on_kill`, which finishes a foe that a player's blow brought to 0 health: it hands a
// slain fighter to the fighters, or marks a creature dead, pays out the kill award, sends `FoeSlain` and
// scatters the loot its kind yields around the body; and `pick_gear_drop`, the gear piece of a kill.
//
// Draw order is behaviour: every roll takes its numbers from the shared generator one after another in the
// order the comments give, and a roll whose chance fails draws nothing more.
#pragma once

#include "ov_rules/items.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <cstdint>

namespace ov_sim::systems::combat {

// The loot factor of each loot setting 0 to 4.
inline constexpr double kLootFactors[5] = {1.25, 1.0, 0.8, 0.6, 1.0};

// Finishes the foe `target`, killed by a blow along (dir_x, dir_z) from `attacker_id` (0 none). A foe already
// dead (state 7) is left alone, so a foe is looted and credited once.
void loot_on_kill(FightParam& fight, ov_ecs::Entity target, double dir_x, double dir_z, std::uint32_t attacker_id);

// A gear piece: the line (sword, shield, bow, focus, armour) by one draw, then the tier by a second draw
// against the three tier odds (tier 1 when the draw lies past all three).
ov_rules::items::ItemKind pick_gear_drop(SimRng& rng, double tier1, double tier2, double tier3);

}  // namespace ov_sim::systems::combat
