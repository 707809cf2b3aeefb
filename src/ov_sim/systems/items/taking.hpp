// This file defines the use system's acts on things lying about: taking loot into the gear (`take_loot`),
// taking back one's own sack or carrying off another's (`reclaim_sack`), finding and picking forage spots
// (`find_forage`, `pick_forage`), and opening a chest, which rolls its contents from the shared generator and
// spills them on the ground in an arc in front of it (`open_chest`, `roll_chest`). The use system
// (systems/items/use.hpp) decides which act a press makes and calls one of these for one player at a time, in
// ascending id order.
//
// Coins are counted in u32: gold loot and a sack's coins go into the gear only as far as they fit; the rest stays
// on the ground or in the sack.
#pragma once

#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_sim::systems::items {

// What the acts read and write, lent by the use system for one act.
struct TakeContext {
  ids::Ids& ids;
  belongings::Loot& loot;
  belongings::Sacks& sacks;
  belongings::Chests& chests;
  belongings::Picked& picked;
  events::Events& events;
  SimRng& rng;
  const ground::WorldAccess& ground;
  const Tuning& tuning;
  Preset preset = Preset::Normal;  // the world's difficulty preset: it scales what chests hold
  std::uint64_t tick = 0;          // the clock's tick
};

// The player making the act. `gear` and `knight` are the player's own components, borrowed for the act.
struct Taker {
  std::uint32_t id = 0;
  double x = 0.0;  // the body's position, world metres
  double y = 0.0;
  double z = 0.0;
  ov_rules::items::Gear& gear;
  const belongings::Knight* knight = nullptr;  // none for a player without a knight's name
};

// A player as the search for a sack's owner sees it: its id and its knight's name, if any.
struct NamedPlayer {
  std::uint32_t id = 0;
  const belongings::Knight* knight = nullptr;
};

// A forage spot of a chunk: where, its id and its kind (0 brown, 1 red, 2 glow caps; others count as brown).
struct ForageSpot {
  double x = 0.0;
  double z = 0.0;
  std::uint32_t id = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const ForageSpot&, const ForageSpot&) = default;
};

// How far a forage spot may lie from the player, horizontally (m), and how far its ground may lie above or
// below the player's feet.
inline constexpr double kForageReach = 1.6;
inline constexpr double kForageRise = 1.5;
// Ticks a picked forage spot takes to grow back: five minutes.
inline constexpr std::uint64_t kForageRegrowTicks = 9000;

// The id of the player owning the sack that lies as loot `loot_id`: the first of `players` (ascending ids)
// whose knight's name equals the sack's owner, two absent names counting as equal. 0 when the loot is no
// sack's or no player owns it.
std::uint32_t sack_owner(const belongings::Sacks& sacks, std::uint32_t loot_id, std::span<const NamedPlayer> players);

// Takes the loot `loot_id` (which must lie in `Loot`) into the taker's gear: a sack through `reclaim_sack`
// (`owner` is `sack_owner`'s answer), gold as far as the coins fit, a lone lantern or pack worn at once,
// anything else as far as the bag takes it. What is left stays on the ground; nothing taken sends
// `PackFull`.
void take_loot(TakeContext& context, std::uint32_t loot_id, Taker& taker, std::uint32_t owner);

// Takes the sack lying as loot `loot_id`: its owner empties it into the gear (coins as far as they fit, stacks
// as far as the bag takes them); anyone else carries it off whole. A sack marker without its sack is removed.
void reclaim_sack(belongings::Loot& loot, belongings::Sacks& sacks, events::Events& events, std::uint32_t loot_id,
                  Taker& taker, std::uint32_t owner);

// The forage spot a press at (x, y, z) would pick: the nearest within `kForageReach` that has grown back and
// whose ground lies within `kForageRise` of y; a later spot wins a tie. `scratch` is emptied and reused.
std::optional<ForageSpot> find_forage(const ground::WorldAccess& ground, const world_data::Props& props,
                                      const belongings::Picked& picked, std::uint64_t tick, double x, double y,
                                      double z, std::vector<ForageSpot>& scratch);

// Picks the spot: 2 or 3 caps of its kind into the bag; the spot then rests `kForageRegrowTicks`. No room:
// `PackFull` and the spot stays.
void pick_forage(TakeContext& context, const ForageSpot& spot, Taker& taker);

// One entry of a chest's contents.
struct ChestItem {
  ov_rules::items::ItemKind kind = ov_rules::items::kNoItem;
  std::uint32_t count = 0;
  friend bool operator==(const ChestItem&, const ChestItem&) = default;
};

// The most entries a chest's roll makes: gold, three extra items, a gear piece, a charm, a page.
inline constexpr std::size_t kMostChestItems = 7;

// A chest's rolled contents, gold first.
struct ChestRoll {
  std::array<ChestItem, kMostChestItems> items{};
  std::size_t count = 0;
  std::span<const ChestItem> entries() const { return {items.data(), count}; }
};

// Rolls the contents of `chest` from `rng`, drawing in the fixed order gold, extra items, gear, charm, page.
ChestRoll roll_chest(const belongings::Chest& chest, Preset preset, const Tuning& tuning, SimRng& rng);

// Opens the chest `chest_id` (nothing when no chest has it): marks it taken, sends `ChestOpened`, rolls its
// contents and drops them 1.1 m in front of it in an arc, 0.7 rad apart, each with its `LootDropped`.
void open_chest(TakeContext& context, std::uint32_t chest_id, std::uint32_t player);

}  // namespace ov_sim::systems::items
