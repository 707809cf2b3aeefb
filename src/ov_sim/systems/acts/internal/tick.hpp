// This file defines what every system of the knight's acts shares: the halving search of a player's input
// record. Their timers grow by `kTickSeconds` and their cooldowns shrink by it, so that an interval ends on the
// tick in which the running sum first reaches it (0.8 s after 25 additions, 3.0 s after 91).
#pragma once

#include "ov_sim/resources.hpp"

#include <algorithm>
#include <cstdint>

namespace ov_sim::systems::acts::internal {

// The player's input record of the tick, or null when he gave none.
template <class Inputs>
auto* input_of(Inputs& inputs, std::uint32_t player) {
  const auto it = std::lower_bound(inputs.list.begin(), inputs.list.end(), player,
                                   [](const resources::PlayerInput& in, std::uint32_t id) { return in.player < id; });
  return it != inputs.list.end() && it->player == player ? &*it : nullptr;
}

}  // namespace ov_sim::systems::acts::internal
