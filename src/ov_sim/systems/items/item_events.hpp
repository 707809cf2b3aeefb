// This file defines the items' events that other systems send: `ItemUsed`, a player used an item up (the
// death drops send it when a scroll of resuscitation is read to its end), and `PackFull`, a pack that could
// take nothing more (the trader dealings, the belongings at hand and the taking of goods send it).
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::items {

// A player used an item up: the health and mana it gave, the user and the item's kind.
struct ItemUsed {
  static constexpr std::uint8_t kKind = 0x42;
  static constexpr std::string_view kName = "itemUsed";
  double health = 0.0;
  double mana = 0.0;
  std::uint32_t player = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const ItemUsed&, const ItemUsed&) = default;
};

// No pack slot could take what a player was given (bought, taken out of the stash, a page taken out of the
// book).
struct PackFull {
  static constexpr std::uint8_t kKind = 0x43;
  static constexpr std::string_view kName = "packFull";
  std::uint32_t player = 0;
  friend bool operator==(const PackFull&, const PackFull&) = default;
};

}  // namespace ov_sim::systems::items
