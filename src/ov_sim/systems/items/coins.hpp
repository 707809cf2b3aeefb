// This file defines `coins_that_fit`: how much of an amount of coins a purse can still take. Coins are u32, so
// whatever would pass the limit stays where it was (on the ground, in a sack or in the stash).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ov_sim::systems::items {

inline std::uint32_t coins_that_fit(std::uint32_t purse, std::uint32_t amount) {
  return std::min(amount, std::numeric_limits<std::uint32_t>::max() - purse);
}

}  // namespace ov_sim::systems::items
