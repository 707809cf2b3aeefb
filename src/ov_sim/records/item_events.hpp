// This file defines the items' events: `ItemUsed` (a player used an item up; the death drops send it when a
// scroll of resuscitation is read to its end), `PackFull` (no pack slot could take what a player was given:
// bought, taken, out of the stash or the book), `LootTaken` (the taking acts of the use system,
// systems/items/taking.hpp), `ChestOpened` (a chest opened by a player) and `ChestPlaced` (a chest put into
// the world by `place_chest`, systems/items/chests.hpp), with the refusals of the items at hand
// (`GearNeedsSkill`, `ItemNotNeeded`, `ItemRefused`, `StashRefused`).
#pragma once

#include "ov_rules/items.hpp"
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

// An item to equip needs a higher combat number than the player has.
struct GearNeedsSkill {
  static constexpr std::uint8_t kKind = 0x0b;
  static constexpr std::string_view kName = "gearNeedsSkill";
  double required = 0.0;
  std::uint32_t player = 0;
  ov_rules::items::ItemKind kind = 0;
  std::uint8_t number = 0;  // which combat number: 0 Strength, 1 Dexterity, 2 Intelligence
  friend bool operator==(const GearNeedsSkill&, const GearNeedsSkill&) = default;
};

// A usable item would restore nothing; it is kept.
struct ItemNotNeeded {
  static constexpr std::uint8_t kKind = 0x44;
  static constexpr std::string_view kName = "itemNotNeeded";
  std::uint32_t player = 0;
  ov_rules::items::ItemKind kind = 0;
  friend bool operator==(const ItemNotNeeded&, const ItemNotNeeded&) = default;
};

// Why an equip or page command was refused. The lines the player reads are ov_rules::spellbook's `BookNote`
// of the same code.
enum class RefusedFor : std::uint8_t {
  NotAPage = 0,     // the slot is outside the pack, empty or holds no spell page
  NoBook = 1,       // no book is worn
  NoSuchPlace = 2,  // the book has no such place
  LevelTooLow = 3,  // `spell` and the school's `number` (the player's level)
  AlreadyIn = 4,    // `spell` already stands at another place
  PagesDoNotFit = 5,  // `number`: the free pack slots needed for the pages the new book cannot hold
  PackNoLarger = 6,   // the new pack holds no more than the one carried
};

// An equip or page command was refused.
struct ItemRefused {
  static constexpr std::uint8_t kKind = 0x45;
  static constexpr std::string_view kName = "itemRefused";
  RefusedFor reason = RefusedFor::NotAPage;
  std::uint8_t spell = 0;   // the spell of reasons 3 and 4; else 0
  std::uint32_t number = 0;  // the level of reason 3, the slots of reason 5; else 0
  std::uint32_t player = 0;
  friend bool operator==(const ItemRefused&, const ItemRefused&) = default;
};

// Why the stash refused.
enum class StashRefusal : std::uint32_t { NothingMoved = 0, NotAtInn = 1 };

// A stash command was refused.
struct StashRefused {
  static constexpr std::uint8_t kKind = 0x33;
  static constexpr std::string_view kName = "stashRefused";
  std::uint32_t player = 0;
  StashRefusal reason = StashRefusal::NotAtInn;
  friend bool operator==(const StashRefused&, const StashRefused&) = default;
};

}  // namespace ov_sim::systems::items
