// This file names the command tags of a player's input record (`resources::PlayerInput::command`) that the
// item, trader and barber systems carry out. Each system handles its own tags and leaves the rest to the
// others; `resources::kNoCommand` (255) is a tick without a command.
#pragma once

#include "ov_sim/resources.hpp"

#include <algorithm>
#include <cstdint>

namespace ov_sim::systems::items {

// A command tag, with the parameters each one reads from p1 to p4.
enum class Command : std::uint8_t {
  UseSlot = 0,      // p1 pack slot
  UseQuick = 1,     // none
  NextQuick = 2,    // none
  SetQuick = 3,     // p1 pack slot
  Equip = 4,        // p1 pack slot
  Buy = 5,          // p1 staple given, p2 staple index, p3 ware given, p4 (low byte) ware index
  Sell = 6,         // p1 pack slot, p2 bit 0 the whole stack
  Drop = 7,         // p1 pack slot, p2 bit 0 the whole stack
  PageIn = 13,      // p1 pack slot, p2 book place
  PageOut = 14,     // p1 book place
  Revive = 15,      // p1 pack slot of the scroll, p4 the fallen player's id
  StashIn = 16,     // p1 bit 0 items (else coins), p2 pack slot, p4 amount
  StashOut = 17,    // p1 bit 0 items (else coins), p2 stash entry, p4 amount
  Barber = 22,      // p1 hair cut, p2 hair colour, p3 beard
  ShowHelmet = 23,  // p1 the new helmet showing
};

// The command of an input record.
inline Command command_of(const resources::PlayerInput& input) { return static_cast<Command>(input.command); }

// The player's input record of the tick, found by halving the sorted list; null when there is none.
inline const resources::PlayerInput* find_input(const resources::Inputs& inputs, std::uint32_t player) {
  const auto it = std::lower_bound(inputs.list.begin(), inputs.list.end(), player,
                                   [](const resources::PlayerInput& in, std::uint32_t id) { return in.player < id; });
  return it != inputs.list.end() && it->player == player ? &*it : nullptr;
}

}  // namespace ov_sim::systems::items
