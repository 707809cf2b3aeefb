// This file defines the per-player pass of a law tick: `law_pass` runs, once per tick and in roster order,
// everything the watch does about each player (`pass_player`): the record kept, the custody, the player's
// answer, the summoned and the following guard, the hunt, the errand, the staggered checks and the insult
// report. Each of those steps lives in its own file; this one fixes their order and which of them run.
//
// The player's input record of the tick carries the answer to the watch: its act code is the play flow's
// one-shot choice `PlayerInput::quick` (`act_code`; absent: 255, none this tick), and `cancel` ends a wait in
// the cell.
#pragma once

#include "ov_sim/resources.hpp"
#include "ov_sim/systems/law/law.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::law {

// The player's input record of the tick, null when the player sent none.
const resources::PlayerInput* input_of(const resources::Inputs& inputs, std::uint32_t player);

// The pass for one player of the roster; nothing for an id without a roster entry.
void pass_player(LawStep& step, std::uint32_t player);

// The pass for every player of the roster, in roster order, over a copy of its ids taken first into `ids`
// (kept by the caller so that a tick allocates nothing).
void law_pass(LawStep& step, std::vector<std::uint32_t>& ids);

}  // namespace ov_sim::systems::law
