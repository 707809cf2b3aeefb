// This file defines the items' events: `ItemUsed` (a player used an item up; the death drops send it when a
// scroll of resuscitation is read to its end), `PackFull` (no pack slot could take what a player was given:
// bought, taken, out of the stash or the book), `LootTaken` (the taking acts of the use system,
// systems/items/taking.hpp), `ChestOpened` (a chest opened by a player) and `ChestPlaced` (a chest put into
// the world by `place_chest`, systems/items/chests.hpp), and `PartnersTended` (two players tended each other,
// systems/items/use.hpp).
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

// A player took loot or picked a forage spot: where, who, what and how much went into the gear.
struct LootTaken {
  static constexpr std::uint8_t kKind = 0x41;
  static constexpr std::string_view kName = "lootTaken";
  double x = 0.0;  // the loot marker's position, or the forage spot on its ground
  double y = 0.0;
  double z = 0.0;
  std::uint32_t player = 0;
  std::uint32_t loot_id = 0;  // 0 for a forage spot
  std::uint32_t count = 0;    // items taken, not the marker's whole count
  std::uint32_t value = 0;    // the marker's value, carried unchanged; 0 for a forage spot
  std::uint8_t kind = 0;      // item kind
  friend bool operator==(const LootTaken&, const LootTaken&) = default;
};

// A chest put into the world (by the chests system, a camp or a wave).
struct ChestPlaced {
  static constexpr std::uint8_t kKind = 0x4f;
  static constexpr std::string_view kName = "chestPlaced";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t chest = 0;  // the chest's id
  std::uint8_t tier = 0;
  friend bool operator==(const ChestPlaced&, const ChestPlaced&) = default;
};

// A player opened a chest; its contents lie spilled in front of it (each with its own `LootDropped`).
struct ChestOpened {
  static constexpr std::uint8_t kKind = 0x50;
  static constexpr std::string_view kName = "chestOpened";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t chest = 0;
  std::uint32_t player = 0;
  std::uint8_t tier = 0;
  friend bool operator==(const ChestOpened&, const ChestOpened&) = default;
};

// Two players tended each other: what each healed, where, and who.
struct PartnersTended {
  static constexpr std::uint8_t kKind = 0x2a;
  static constexpr std::string_view kName = "partnersTended";
  double healed = 0.0;          // the actor's health gained
  double partner_healed = 0.0;  // the partner's
  double x = 0.0;               // midpoint of the two
  double y = 0.0;               // the higher of the two
  double z = 0.0;
  std::uint32_t player = 0;
  std::uint32_t partner = 0;
  friend bool operator==(const PartnersTended&, const PartnersTended&) = default;
};

}  // namespace ov_sim::systems::items
