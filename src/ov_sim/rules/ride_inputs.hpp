// A player's input record of the tick, by halving search of `Inputs` on `player`. Private to
// `systems::horse` and `systems::boats`.
#pragma once

#include "ov_sim/resources.hpp"

#include <algorithm>
#include <cstdint>

namespace ov_sim::systems::horse::internal {

inline const resources::PlayerInput* input_of(const resources::Inputs& inputs, std::uint32_t player) {
  const auto it = std::lower_bound(inputs.list.begin(), inputs.list.end(), player,
                                   [](const resources::PlayerInput& in, std::uint32_t p) { return in.player < p; });
  return it != inputs.list.end() && it->player == player ? &*it : nullptr;
}

}  // namespace ov_sim::systems::horse::internal
