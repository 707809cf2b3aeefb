// This file defines the save module's resource `ov_sim::save::SaveCarry`: what the simulation keeps for saving
// the world, namely where each player last rested at a lodging. The rest recorder copies every `rested` event
// into it with `record_rest`; nothing in the simulation reads it back: whoever saves the world does.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace ov_sim::save {

// The lodging of a rest: the lodging's number, then its second number (0 when it has none).
using RestPlace = std::pair<std::uint32_t, std::uint32_t>;

// Carried into a save. Both maps are ordered by key and only ever grow.
struct SaveCarry {
  // Player id to the lodging of that player's latest rest. A player who never rested has no entry.
  std::map<std::uint32_t, RestPlace> rests;
  // Carried with the resource for the code that saves and restores a world; the simulation neither writes
  // nor reads it.
  std::map<std::uint32_t, std::uint64_t> carried;

  friend bool operator==(const SaveCarry&, const SaveCarry&) = default;
};

// Records a rest of `player` at `place`, replacing the player's earlier rest.
inline void record_rest(SaveCarry& carry, std::uint32_t player, RestPlace place) {
  carry.rests.insert_or_assign(player, place);
}

}  // namespace ov_sim::save
