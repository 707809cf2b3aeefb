/*
 * Prices an item in two steps: `item_value` tries the staples, then the item's category, and
 * `sale_price` pays a share of that value, settling gold before any value is looked up.
 */
#include "ov_sim/records/trader_prices.hpp"

#include <algorithm>
#include <cstddef>

namespace ov_sim::systems::trader {

namespace {

namespace rules = ov_rules::items;
using rules::ItemCategory;
using rules::ItemKind;
using rules::ItemStack;
using rules::StackState;

// The trader's price of gear by tier: 0, 1, 2, and 3 or more.
constexpr std::array<std::uint32_t, 4> kGearTierPrice = {4, 60, 150, 400};
constexpr std::uint32_t kTrinketPrice = 250;

bool is_stolen(const ItemStack& stack) { return stack.state == StackState::Bound; }

}  // namespace

std::uint32_t item_value(ItemKind kind) {
  for (const Staple& staple : kStaples) {
    if (staple.kind == kind) return staple.price;
  }
  const rules::ItemDef& def = rules::item_def(kind);
  switch (def.category) {
    case ItemCategory::Gear:
      // Tiers past the table use its last entry: tier 5 reads index 3, 400.
      return kGearTierPrice[std::min<std::size_t>(def.tier, kGearTierPrice.size() - 1)];
    case ItemCategory::Trinket:
      return kTrinketPrice;
    default:
      return static_cast<std::uint32_t>(std::max<std::uint64_t>(std::uint64_t{def.value} * 2, 1));
  }
}

std::uint32_t sale_price(const ItemStack& stack) {
  const bool stolen = is_stolen(stack);
  if (rules::item_def(stack.kind).category == ItemCategory::Gold) return stolen ? 1 : 0;
  const std::uint32_t value = item_value(stack.kind);
  // Division rounds down, so a tonic worth 15 brings 7, or 3 stolen; the floor lifts a value of 1
  // from 0 to 1.
  return std::max<std::uint32_t>(stolen ? value / 4 : value / 2, 1);
}

}  // namespace ov_sim::systems::trader
