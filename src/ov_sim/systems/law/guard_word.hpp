// This file defines the guard's word with a player: `stop_player`, which a guard sent to a wanted player
// says when he reaches the player (the fine, or the cell), opening the player's `follower`; and the small
// order helpers the law's steps share (`order_to_player`, `order_to_point`, `persons_near`).
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::law {

// Guard `guard` stops the player for `place`: keeps by the player and names the fine, or goes back to his
// day when the player owes less than 1 gold there.
void stop_player(LawStep& step, std::uint32_t player, std::uint32_t guard, std::uint32_t place);

// People order: `person` walks to the player (pace 2.6), to `target` when given.
void order_to_player(LawParams& params, std::uint32_t person, std::uint32_t player,
                     std::optional<std::pair<double, double>> target);

// People order: `person` walks to (x, z).
void order_to_point(LawParams& params, std::uint32_t person, double x, double z);

// The persons within 10 m of (x, z) that are not gone and whose heed state is neither 3 nor 6, in People order.
std::vector<std::uint32_t> persons_near(const people::People& people, double x, double z);

}  // namespace ov_sim::systems::law
