// This file defines the save module's resource `ov_sim::save::SaveCarry`: what the simulation keeps for saving
// the world, namely where each player last rested at a lodging. The rest recorder copies every `rested` event
// into it with `record_rest`; nothing in the simulation reads it back: whoever saves the world does. It also
// defines `Wake`, the sleeping state of a player restored from a save, which the wake system
// (systems/acts/wake.hpp) ends once the ground under the saved spot is loaded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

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

// The reins a saved horse held. Positions are offsets from the realm's centre point.
struct SavedReins {
  double anchor_x = 0.0;
  double anchor_z = 0.0;
  double length = 0.0;  // metres of slack
  std::uint8_t mode = 0;
  friend bool operator==(const SavedReins&, const SavedReins&) = default;
};

// A player's horse as a save keeps it. Its position is an offset from the realm's centre point.
struct SavedHorse {
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::optional<SavedReins> reins{};
  friend bool operator==(const SavedHorse&, const SavedHorse&) = default;
};

// The sleeping state of a player spawned from a save (always with a journey beside it): where to put the
// player down, in absolute world metres, and the horses to bring back.
struct Wake {
  std::vector<SavedHorse> horses{};
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  friend bool operator==(const Wake&, const Wake&) = default;
};

}  // namespace ov_sim::save
