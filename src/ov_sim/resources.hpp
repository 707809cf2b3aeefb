// This file defines `Inputs`, the players' input records for the coming tick, and `PlayerInput`, one
// player's record. The step writes the list before each tick; the player systems read it by halving on
// `player`.
#pragma once

#include <cstdint>
#include <vector>

namespace ov_sim::resources {

// The command tag of a tick without a command.
inline constexpr std::uint8_t kNoCommand = 255;

// One player's input for one tick, passed through unchanged from the application's input mapping.
struct PlayerInput {
  std::uint32_t player = 0;  // the player's simulation id; the key of `Inputs`
  double move_x = 0.0;       // stick to the right, −1 to 1
  double move_y = 0.0;       // stick forward, −1 to 1
  double yaw = 0.0;          // radians
  double pitch = 0.0;        // radians
  bool sprint = false;
  bool gallop = false;
  bool crouch = false;
  bool jump = false;
  bool dodge = false;
  bool call_horse = false;  // call-horse pressed since the last tick
  std::uint8_t command = kNoCommand;  // this tick's command, followed by its four parameter bytes
  std::uint8_t p1 = 0;
  std::uint8_t p2 = 0;
  std::uint8_t p3 = 0;
  std::uint8_t p4 = 0;
  friend bool operator==(const PlayerInput&, const PlayerInput&) = default;
};

// The tick's input records: at most one per player, in ascending order of `player`.
struct Inputs {
  std::vector<PlayerInput> list{};
  friend bool operator==(const Inputs&, const Inputs&) = default;
};

}  // namespace ov_sim::resources
