// This file defines the least forms of what the knight's acts take from the fighting, items and riding code that
// is built beside them: the harm events (`PlayerHurt`, `PlayerDied`), the items' `ItemUsed`, a foe's `Mind` as
// far as travel asks it, and `hostile_on_sight`. Each keeps the name and the fields its owner gives it, so that the owner's own header
// replaces this file when the two meet; nothing else in the acts declares fighting or riding names.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::fighting {

// A foe's mind, as far as travel reads it: how it meets a player and whether a player angered it.
struct Mind {
  std::uint8_t temper = 0;  // 0: hostile on sight; otherwise only once provoked
  bool provoked = false;
  friend bool operator==(const Mind&, const Mind&) = default;
};

}  // namespace ov_sim::fighting

namespace ov_sim::systems::combat {

// A player took harm; the journeys read only the victim.
struct PlayerHurt {
  static constexpr std::uint8_t kKind = 0x13;
  static constexpr std::string_view kName = "hurt";
  double damage = 0.0;
  std::uint32_t source = 0;  // 0 none
  std::uint32_t player = 0;
  friend bool operator==(const PlayerHurt&, const PlayerHurt&) = default;
};

// A player died: sent by the fighting code, and by co-op right after a bleed-out.
struct PlayerDied {
  static constexpr std::uint8_t kKind = 0x1f;
  static constexpr std::string_view kName = "died";
  std::uint32_t player = 0;
  friend bool operator==(const PlayerDied&, const PlayerDied&) = default;
};

}  // namespace ov_sim::systems::combat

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

namespace ov_sim::systems::acts::links {

// Whether a foe with this mind keeps a player from travelling: hostile on sight, or provoked.
inline bool hostile_on_sight(const fighting::Mind& mind) { return mind.temper == 0 || mind.provoked; }

}  // namespace ov_sim::systems::acts::links
