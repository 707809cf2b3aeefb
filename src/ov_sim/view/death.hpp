// This file defines the death report, what the application shows a fallen knight: his sacks, the sacks he
// holds for others, who is reviving him and how far, and where he will come back (`death_report`), with the
// list of knights that can die that it is built from (`mortal_knights`). Both only read the world; the drops
// that fill `Sacks` are belongings.hpp. It reads nothing of the systems and keeps the items' namespace it had
// among them (`systems::items::death`).
#pragma once

#include "ov_ecs/ecs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_sim::systems::items::death {

// One of the knight's own sacks as the report shows it.
struct SackSummary {
  double x = 0.0;  // whole metres, halves going up
  double z = 0.0;
  std::uint32_t coins = 0;
  std::uint32_t items = 0;  // slots in the sack's item list
  std::uint32_t stamp = 0;
  std::uint8_t held = 0;  // 1 when some player holds it
  friend bool operator==(const SackSummary&, const SackSummary&) = default;
};

// What a knight's death screen shows.
struct DeathReport {
  std::vector<SackSummary> sacks{};          // his own sacks, oldest first
  std::vector<std::uint32_t> held_owners{};  // for each sack he holds, its owner's id (0 when not a knight)
  std::optional<std::string> place{};        // how he died, else where he comes back, else none
  std::uint32_t reviver = 0;                 // the player reviving him; 0 = nobody
  double revive_progress = 0.0;              // 0 to 1 in steps of 0.05, halves going up
  friend bool operator==(const DeathReport&, const DeathReport&) = default;
};

// The report for the player `player`; the empty report for an id that no being has.
DeathReport death_report(const ov_ecs::World& world, std::uint32_t player);

// A being that can die: its id and its knight's name, none when it has no `Knight`.
using MortalKnight = std::pair<std::uint32_t, std::optional<std::string>>;

// Every being with `Mortal`, in ascending id order.
std::vector<MortalKnight> mortal_knights(const ov_ecs::World& world);

}  // namespace ov_sim::systems::items::death
