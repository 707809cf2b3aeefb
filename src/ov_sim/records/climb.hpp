// This file defines `Climber`, the climbing state every player carries: the climb move in progress (a
// vault, a mantle, a ladder or a wall climb) with the move's own data, how long the player has pushed into
// a vaultable obstacle, and whether the player counts as climbing this tick. The player climbing system and
// its move steps write it; the body movement, controls, slipping and journeys read it to leave a climbing
// player alone. Its wire form is in `ov_sim/component_wire.hpp`.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace ov_sim::systems::climb {

// Carrying the player over an obstacle to a landing beyond it.
struct Vault {
  double start_x = 0.0, start_y = 0.0, start_z = 0.0;
  double landing_x = 0.0, landing_y = 0.0, landing_z = 0.0;
  double top = 0.0;  // height of the obstacle's top
  double dir_x = 0.0, dir_z = 0.0;  // unit
  double duration = 0.0;  // s
  double near = 0.0;      // distance from the start to the obstacle's near side
  double far = 0.0;       // and to its far side
  double exit_speed = 0.0;  // m/s along the direction on landing
  std::uint8_t open_ground_check = 0;
  friend bool operator==(const Vault&, const Vault&) = default;
};

// Lifting the player up onto a ledge.
struct Mantle {
  double start_x = 0.0, start_y = 0.0, start_z = 0.0;
  double stand_x = 0.0, stand_y = 0.0, stand_z = 0.0;
  double top = 0.0;  // the ledge height
  double dir_x = 0.0, dir_z = 0.0;
  double duration = 0.0;
  double reach = 0.0;  // horizontal distance moved toward the ledge first
  double spare_a = 0.0;  // kept at 0; carried by the wire form
  double spare_b = 0.0;
  std::uint8_t open_ground_check = 0;
  friend bool operator==(const Mantle&, const Mantle&) = default;
};

// Climbing a ladder between its bottom and top.
struct Ladder {
  double bottom_x = 0.0, bottom_y = 0.0, bottom_z = 0.0;
  double top_x = 0.0, top_y = 0.0, top_z = 0.0;
  double normal_x = 0.0, normal_z = 0.0;  // unit, into the ladder's wall
  double width = 0.0;
  double progress = 0.0;  // 0 at the bottom, 1 at the top
  friend bool operator==(const Ladder&, const Ladder&) = default;
};

// Climbing a wall of terrain or of a solid.
struct WallClimb {
  double normal_x = 0.0, normal_z = 0.0;  // unit, into the wall
  std::uint8_t terrain_wall = 0;          // 1: the wall is ground, not a solid
  double wall_top = 0.0;                  // height of a solid wall's top
  double boost = 0.0;                     // s, signed timer of the jump boost
  double start_x = 0.0, start_y = 0.0, start_z = 0.0;
  friend bool operator==(const WallClimb&, const WallClimb&) = default;
};

// A climb move: its kind (the variant's index is the kind's wire value: 0 vault, 1 mantle, 2 ladder, 3 wall
// climb) and the fields common to all kinds.
struct ClimbMove {
  std::variant<Vault, Mantle, Ladder, WallClimb> kind{};
  double time = 0.0;       // s in the move; +1/30 a tick
  double travelled = 0.0;  // m moved along a ladder or wall so far
  bool crouch_held = false;  // crouch held without a break since the move began
  friend bool operator==(const ClimbMove&, const ClimbMove&) = default;
};

// A player's climbing state: no move, no wait, not active for a new player.
struct Climber {
  std::optional<ClimbMove> climb{};
  double wait = 0.0;    // s pushing into a vaultable obstacle without sprinting
  bool active = false;  // the player is climbing this tick
  friend bool operator==(const Climber&, const Climber&) = default;
};

}  // namespace ov_sim::systems::climb
