// This file defines the player's answer to the watch (`answer_watch`): a stopped player pays, goes to the
// cell, runs or fights; a player who drew steel on the watch may yield. The act codes are the player's input
// of the tick (`WatchAct`); any other code does nothing.
#pragma once

#include "ov_sim/resources.hpp"
#include "ov_sim/systems/law/law.hpp"

#include <cstdint>

namespace ov_sim::systems::law {

// The answers a player gives the watch, as act codes of the input record.
enum class WatchAct : std::uint8_t { Pay = 0, Cell = 1, Run = 2, Fight = 3, Wait = 4, Yield = 5, None = 255 };

// The act code of a player's input record of the tick (null: none sent): the play flow's one-shot choice,
// the HUD's answer to the prompt; 255 without one. The record's `command` belongs to the item, trader and
// barber systems: a pack slot used while a guard waits must not pay the fine.
inline std::uint8_t act_code(const resources::PlayerInput* input) {
  return input != nullptr && input->quick ? *input->quick : static_cast<std::uint8_t>(WatchAct::None);
}

// Carries out the player's answer `act` (255: no input this tick).
void answer_watch(LawStep& step, std::uint32_t player, std::uint8_t act);

}  // namespace ov_sim::systems::law
