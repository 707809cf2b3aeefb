// This file defines `PlayerInput`, what one player asked of the simulation for one tick, and `Inputs`, the
// resource through which the tick's records reach the player systems: the only road from the application into
// a running tick. The step writes it before every run of a schedule (`set_inputs`, in "ov_sim/step.hpp"); an
// online replica writes it the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::resources {

// A command of the player's: a tag (0 to 23) and its parameter bytes. `p4` is read either as its low byte or
// whole, as the command's tag says.
struct PlayerCommand {
  std::uint8_t tag = 0;
  std::uint8_t p1 = 0;
  std::uint8_t p2 = 0;
  std::uint8_t p3 = 0;
  std::uint32_t p4 = 0;
  friend bool operator==(const PlayerCommand&, const PlayerCommand&) = default;
};

// One player's input for one tick, in the order the application's input mapping fills it. "Held" flags hold
// for as long as the action is held; "pressed" and one-shot values are set in the one tick after the action.
// The simulation copies the record whole; only the player systems look inside.
struct PlayerInput {
  std::optional<std::uint64_t> pick{};                            // one-shot value of a screen panel
  std::optional<std::pair<std::uint32_t, std::uint8_t>> offer{};  // one-shot (value, choice byte) of a screen panel
  std::optional<PlayerCommand> command{};
  double move_x = 0.0;                       // move stick to the right, -1 to 1
  double move_y = 0.0;                       // move stick forward, -1 to 1
  double yaw = 0.0;                          // view heading, radians
  double pitch = 0.0;                        // view pitch, radians
  std::optional<std::uint16_t> travel_to{};  // one-shot: index of the realm waystone to travel to
  std::uint32_t player = 0;                  // the player's simulation id: the key of `Inputs`
  std::optional<std::uint8_t> weapon{};      // slot chosen: 0 sword, 1 bow, from 2 a quick item
  std::optional<std::uint8_t> emote{};       // one-shot act of the emote wheel, 0 to 7
  // Held this tick.
  bool sprint = false;
  bool sprint_boost = false;
  bool block = false;
  bool crouch = false;
  bool interact = false;
  bool attack = false;
  // Pressed since the last tick.
  bool attack_pressed = false;
  bool jump = false;
  bool dodge = false;
  bool interact_pressed = false;
  bool call_horse = false;
  bool sheathe = false;
  bool weapon_chosen = false;           // one-shot, set together with `weapon`
  bool confirm = false;                 // the interact action while a prompt shows
  std::optional<std::uint8_t> quick{};  // one-shot choice of the play flow

  friend bool operator==(const PlayerInput&, const PlayerInput&) = default;
};

// The input records of the coming tick: at most one per player, in ascending `player` order, so that systems
// find a player's record by binary search. A player without a record gave no input this tick.
struct Inputs {
  std::vector<PlayerInput> records;
};

}  // namespace ov_sim::resources
