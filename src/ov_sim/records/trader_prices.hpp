// This file defines the travelling trader's prices: the staples it always sells (`kStaples`), what one item
// is worth to it (`item_value`) and what it pays for one item of a stack (`sale_price`). The trader dealings
// (systems/trader/dealings.hpp) trade by them and the trade screens show them.
#pragma once

#include "ov_rules/items.hpp"

#include <array>
#include <cstdint>

namespace ov_sim::systems::trader {

// One of the staples the trader always sells, whatever its wares.
struct Staple {
  ov_rules::items::ItemKind kind = 0;
  std::uint32_t price = 0;
};

// The staples by index: health potion, mana potion, tonic, large meat.
inline constexpr std::array<Staple, 4> kStaples = {{{ov_rules::items::kHealthPotion, 20},
                                                     {ov_rules::items::kManaPotion, 20},
                                                     {ov_rules::items::kTonic, 15},
                                                     {ov_rules::items::kMeatLarge, 10}}};

// What one item of `kind` is worth to the trader: a staple's price; gear by its tier (4, 60, 150, 400 from
// tier 0 to 3 and above); 250 for a trinket; twice the table value, at least 1, for anything else.
std::uint32_t item_value(ov_rules::items::ItemKind kind);

// What the trader pays for one item of `stack`: half its value for a plain stack, a quarter for a stolen
// (`Bound`) one, at least 1; coin items 0 plain and 1 stolen.
std::uint32_t sale_price(const ov_rules::items::ItemStack& stack);

}  // namespace ov_sim::systems::trader
