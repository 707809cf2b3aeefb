// This file defines `Footing`, what the collision systems found under a being in the last tick.
#pragma once

#include <cstdint>

namespace ov_sim::systems::collision {

// What lies underfoot; all zero (nothing recorded) for a new being.
struct Footing {
  double water_depth = 0.0;  // metres of water above the ground where it stands
  double ground_y = 0.0;     // height of what it stands on
  std::uint8_t swimming = 0;
  std::uint8_t in_cave = 0;
  std::uint8_t on_deck = 0;
  friend bool operator==(const Footing&, const Footing&) = default;
};

}  // namespace ov_sim::systems::collision
