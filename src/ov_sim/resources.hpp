// This file defines `Inputs`, the players' input records for the coming tick, and `PlayerInput`, one
// player's record. The step writes the list before each tick; the player systems read it by halving on
// `player`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::resources {

// The command tag of a tick without a command.
inline constexpr std::uint8_t kNoCommand = 255;

// The talk part of a player's input: the person spoken to (realm person index) and the ask, a `TalkReply`
// value of the trade talk; no ask means the player speaks to the person anew (the talk opens or restarts).
struct TalkInput {
  std::uint32_t person = 0;
  std::optional<std::uint8_t> ask{};
  friend bool operator==(const TalkInput&, const TalkInput&) = default;
};

// One player's input for one tick, passed through unchanged from the application's input mapping.
struct PlayerInput {
  std::uint32_t player = 0;  // the player's simulation id; the key of `Inputs`
  double move_x = 0.0;       // stick to the right, −1 to 1
  double move_y = 0.0;       // stick forward, −1 to 1
  double yaw = 0.0;          // radians
  double pitch = 0.0;        // radians
  bool sprint = false;
  bool gallop = false;  // the sprint boost: a gallop on horseback
  bool crouch = false;
  bool jump = false;
  bool dodge = false;
  bool call_horse = false;  // call-horse pressed since the last tick
  // The acts' part of the record (the knight's acts, travel and the social acts read it): held flags, then
  // flags pressed since the last tick, then one-shot choices of the tick.
  bool block = false;  // held
  bool interact = false;
  bool attack = false;
  bool attack_pressed = false;  // pressed since the last tick
  bool interact_pressed = false;
  bool sheathe = false;
  bool weapon_chosen = false;          // a slot was chosen this tick, with `weapon`
  bool confirm = false;                // the interact action with a prompt showing
  bool offer = false;                  // a screen panel's one-shot choice came with this record
  bool cancel = false;                 // the player asked to stop waiting (read by the law's cell)
  std::optional<std::uint8_t> weapon{};      // the slot chosen: 0 sword, 1 bow, 2 + k the k-th quick item
  std::optional<std::uint8_t> emote{};       // the act chosen on the emote wheel, 0 to 7; above 7 ignored
  std::optional<std::uint16_t> travel_to{};  // the realm waystone asked to travel to
  std::optional<std::uint8_t> quick{};       // a one-shot choice of the play flow
  std::uint8_t command = kNoCommand;  // this tick's command, followed by its four parameter bytes
  std::uint8_t p1 = 0;
  std::uint8_t p2 = 0;
  std::uint8_t p3 = 0;
  // The fourth parameter. It starts the command's one 32-bit parameter (an amount, a player's id); commands
  // with a byte there read its low byte.
  std::uint32_t p4 = 0;
  std::optional<TalkInput> talk{};  // absent: the player says nothing to anyone this tick
  // The clock's `ticks` of the world state the player saw when giving this input: the tick of the view the
  // local player acted on, or the one a remote player's input record names. The player's shots and swings are
  // judged against the targets as they stood then (`history::History`); absent, as they stand now.
  std::optional<std::uint64_t> seen_tick{};
  friend bool operator==(const PlayerInput&, const PlayerInput&) = default;
};

// The tick's input records: at most one per player, in ascending order of `player`.
struct Inputs {
  std::vector<PlayerInput> list{};
  friend bool operator==(const Inputs&, const Inputs&) = default;
};

}  // namespace ov_sim::resources
