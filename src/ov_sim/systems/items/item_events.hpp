// This file defines the items' events that other systems send: `ItemUsed`, a player used an item up. The
// death drops send it when a scroll of resuscitation is read to its end.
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

}  // namespace ov_sim::systems::items
