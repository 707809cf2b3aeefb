// This file defines the views of the things the client view lists beside the beings: loot markers
// (`LootView`), opened chests (`ChestView`) and the ids of things taken (`picked`), and the functions that
// refill those lists from their resources. Each function empties its list and fills it again, keeping the
// list's storage, so a snapshot taken every frame allocates only when a list outgrows every earlier one.
#pragma once

#include "ov_sim/belongings.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::view {

// Loot lying longer than this is drawn as old, seconds of the marker's timer.
inline constexpr double kOldLootAge = 110.0;

// One loot marker as the presenters draw it: a copy of the marker and whether it is old.
struct LootView {
  double x = 0.0;  // on the ground, world metres
  double y = 0.0;
  double z = 0.0;
  double timer = 0.0;  // the marker's age, seconds
  std::uint32_t id = 0;
  std::uint32_t count = 0;
  std::uint32_t value = 0;
  ov_rules::items::ItemKind kind = ov_rules::items::kNoItem;
  std::uint8_t old = 0;  // 1 when `timer` is above `kOldLootAge` and the marker is not a sack's (sacks never age)
  friend bool operator==(const LootView&, const LootView&) = default;
};

// One opened chest as the presenters draw it: the resource's record copied whole.
using ChestView = belongings::Chest;

// Refills `out` with one view per marker of `loot`, in the resource's order.
void fill_loot(const belongings::Loot& loot, std::vector<LootView>& out);

// Refills `out` with a copy of every chest of `chests`, in the resource's order.
void fill_chests(const belongings::Chests& chests, std::vector<ChestView>& out);

// Refills `out` with the ids of `picked` that still count as taken at `tick` (their tick lies after it),
// ascending.
void fill_picked(const belongings::Picked& picked, std::uint64_t tick, std::vector<std::uint32_t>& out);

}  // namespace ov_sim::view
