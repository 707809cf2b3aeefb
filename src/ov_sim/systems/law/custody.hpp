// This file defines the custody step: a player in the watch's keeping is led to the cell (stage 0), serves the
// sentence there (stage 1) and is let out when a gaoler has come to open the door (stage 2). It also catches
// the two ways out the law did not mean: running off from the escort, and walking out of a cell whose door
// stands open. A waiting lone player makes the clock run an hour a second.
#pragma once

#include "ov_sim/resources.hpp"
#include "ov_sim/systems/law/law.hpp"

#include <cstdint>

namespace ov_sim::systems::law {

// One tick of the player's custody; `input` is the player's input record of the tick, null for none.
void custody_step(LawStep& step, std::uint32_t player, const resources::PlayerInput* input);

}  // namespace ov_sim::systems::law
