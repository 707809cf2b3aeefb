// This file defines the two errands of the watch about a free player that every tick moves on: the summoned
// guard (`summons_step`), sent to find the player and speak with him, and the following guard
// (`follower_step`), who keeps by a stopped player and hands the case to the answer step when he loses him.
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstdint>

namespace ov_sim::systems::law {

// Moves the player's summoned guard on: meets the player within 3.2 m, plans his way every 2 s, calls the
// player out of a building once, and lets the guard go when the errand lapses.
void summons_step(LawStep& step, std::uint32_t player);

// Keeps the following guard walking to the player; past its time or 10 m away the player has run.
void follower_step(LawStep& step, std::uint32_t player);

}  // namespace ov_sim::systems::law
