/*
 * Checks `gear_looks_code` against codes packed by hand. Most cases wear a single item, so a wrong
 * shift shows up alone, while the last fills places 0 to 9 and shows that they do not disturb each
 * other. `wearing` builds on `nothing_worn`, so each place it is not given stays empty.
 */
#include "ov_sim/view/looks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace ov_sim::view {
namespace {

namespace items = ov_rules::items;
using Worn = std::array<items::ItemKind, items::kWornPlaceCount>;

Worn nothing_worn() {
  Worn worn;
  worn.fill(items::kNoItem);
  return worn;
}

Worn wearing(items::WornPlace place, items::ItemKind kind) {
  Worn worn = nothing_worn();
  worn[static_cast<std::size_t>(place)] = kind;
  return worn;
}

struct LooksCase {
  std::string_view name;
  Worn worn;
  std::uint32_t code;
};

TEST(GearLooksCode, PacksTiersAndCharmsIntoTheirBits) {
  using P = items::WornPlace;
  Worn full = nothing_worn();
  // The plain indices stand for `WornPlace` order: 0 to 4 carry tiers, 5 and 6 charms, and 7 to 9
  // must add nothing.
  full[0] = items::kSword2;
  full[1] = items::kShield3;
  full[2] = items::kBow1;
  full[3] = items::kFocus2;
  full[4] = items::kArmor3;
  full[5] = items::kSwiftfootBand;
  full[6] = items::kRingVigour;
  full[7] = items::kBook6;
  full[8] = items::kLantern;
  full[9] = items::kPack20;
  // Shifts bind tighter than OR, so the last code is 2 + 12 + 16 + 128 + 768 + 6144 + 8192 =
  // 15262.
  const std::vector<LooksCase> cases = {
      {"nothing worn", nothing_worn(), 0},
      {"sword3 in the sword place", wearing(P::Sword, items::kSword3), 3},
      {"a plain sword has tier 0", wearing(P::Sword, items::kOldSword), 0},
      {"armor2 in the armour place", wearing(P::Armour, items::kArmor2), 2u << 8},
      {"frostCharm in the first trinket place", wearing(P::Trinket1, items::kFrostCharm), 4u << 10},
      {"frostCharm in the second trinket place", wearing(P::Trinket2, items::kFrostCharm), 4u << 13},
      {"a trinket place holding no charm", wearing(P::Trinket1, items::kSword3), 0},
      {"a graded book is not shown", wearing(P::Book, items::kBook6), 0},
      {"every place", full, 2u | 3u << 2 | 1u << 4 | 2u << 6 | 3u << 8 | 6u << 10 | 1u << 13},
  };
  for (const LooksCase& c : cases) EXPECT_EQ(gear_looks_code(c.worn), c.code) << c.name;
}

}  // namespace
}  // namespace ov_sim::view
