// This file defines the hunt step: once the hue and cry is raised for a player, the hunters look for him
// every fifth tick, call out, lose him after 22 s unseen, run, strike or take hold, seize him, and take a
// player who yielded to the cell. It changes only the hunt's own fields: the rider posts and the rode-out set
// of a hunt in its second form pass through unchanged.
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstdint>

namespace ov_sim::systems::law {

// One tick of the player's hunt.
void hunt_step(LawStep& step, std::uint32_t player);

}  // namespace ov_sim::systems::law
