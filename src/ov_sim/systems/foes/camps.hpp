// This file defines `Camps`, the foe camps and caves of the game as the realm's installation lays them out;
// the camp systems fill in their foes and clear them.
#pragma once

#include "ov_rules/items.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::foes::camps {

// One camp taking part in the game.
struct Camp {
  std::optional<double> floor{};      // the camp's height, when its record has one
  std::optional<double> regrow{};     // seconds until a cleared camp fills again; none when laid out
  std::vector<std::uint32_t> foes{};  // ids of its living foes, filled by the camp systems
  double x = 0.0;
  double z = 0.0;
  std::uint32_t level = 0;    // the camp record's tag
  std::uint32_t size = 0;     // foes the camp is laid out with, at least 1
  std::uint32_t holding = 0;  // foes it is still to hold; starts at `size`, 0 once cleared
  std::uint8_t named = 0;     // 1 when the camp has a non-empty name
  std::uint8_t populated = 0;
  std::uint8_t variant = 0;  // size class, 0 to 2
  std::uint8_t kind = 0;     // 2 a lone foe, 1 a band counted by size class, others by the count ranges
  friend bool operator==(const Camp&, const Camp&) = default;
};

// One cave and the camp it belongs to.
struct CaveEntry {
  std::uint64_t tied = 0;  // 1 when its first flagged camp takes part in the game
  std::uint64_t camp = 0;  // that camp's index in `Camps::camps`
  double camp_x = 0.0;     // that camp's position and height (0 without one); meaningful only when tied
  double camp_y = 0.0;
  double camp_z = 0.0;
  std::string name{};
  std::vector<ov_rules::items::ItemStack> loot{};  // the cave's loot items
  std::uint64_t taken = 0;
  ov_rules::items::ItemKind loot_kind = ov_rules::items::kNoItem;  // from the cave's item key; kNoItem when unknown
  friend bool operator==(const CaveEntry&, const CaveEntry&) = default;
};

// The camps and caves of the game: empty in a new world and in the waves mode.
struct Camps {
  std::vector<Camp> camps{};
  std::vector<CaveEntry> caves{};
  std::vector<std::uint32_t> cleared{};  // kept by the camp systems; empty when laid out
  std::uint64_t count = 0;               // kept by the camp systems; 0 when laid out
  std::uint8_t graded = 0;               // 1 when the realm has a height grid
  friend bool operator==(const Camps&, const Camps&) = default;
};

}  // namespace ov_sim::systems::foes::camps
