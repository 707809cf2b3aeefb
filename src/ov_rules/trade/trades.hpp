// This file defines the shop kinds (hours, keeper word, what a shop stocks, what it buys and at what share
// of worth) and the rule that fills a shop's stock from its kind. The shop, trade-talk, keeper, postings
// and view code read the table; the shop system restocks shops with `shop_stock`.
#pragma once

#include "ov_rules/items.hpp"
#include "ov_rules/tables.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_rules::trade::trades {

using items::ItemKind;

// How a stock entry picks its kind.
enum class StockHow : std::uint8_t {
  Fixed = 0,   // the entry's kind
  OneOf = 1,   // one kind drawn from the entry's list
  Graded = 2,  // a piece of gear of the entry's line, its grade drawn by place
};

// The lines of graded gear; a graded piece is kind 11 + 3 × line + grade (sword1 .. armor3).
enum class GearLine : std::uint8_t { Swords = 0, Shields = 1, Bows = 2, Staffs = 3, Armour = 4 };

// One line of a shop kind's stock.
struct StockEntry {
  StockHow how = StockHow::Fixed;
  std::uint8_t kind = 0;                  // the fixed kind, or the gear line
  tables::FixedList<ItemKind, 5> list{};  // the kinds to draw from
  std::uint32_t least = 1;
  std::uint32_t most = 1;
  double chance = 1.0;
  std::optional<tables::FixedList<std::uint8_t, 4>> zones{};       // only in places of these zones
  std::optional<tables::FixedList<std::string_view, 3>> places{};  // only in these places (none when empty)
};

// One kind of shop.
struct ShopKind {
  double opening = 0.0;  // hour
  double closing = 0.0;  // hour
  std::string_view name;
  std::string_view keeper;  // the keeper's role word
  tables::FixedList<StockEntry, 11> stock{};
  double share = 0.0;  // the share of an item's worth the shop pays
  tables::FixedList<ItemKind, 8> buys_kinds{};
  tables::FixedList<items::ItemCategory, 2> buys_categories{};
  tables::FixedList<items::EquipSlot, 4> buys_slots{};
  std::uint8_t buys_anything = 0;
  std::uint8_t inn = 0;    // lets beds for the night
  std::uint8_t fence = 0;  // also buys plain gear, and pays its full share for goods not the seller's
};

inline constexpr std::size_t kShopKindCount = 12;
// The fence's kind: no stock, never haggles.
inline constexpr std::uint8_t kFenceShop = 10;
// The inn's kind: never haggles.
inline constexpr std::uint8_t kInnShop = 3;
// The herbalist's kind: a keeper who may sell herbs from no stall of his own.
inline constexpr std::uint8_t kHerbalistShop = 4;

// The twelve shop kinds, kind index = row.
extern const std::array<ShopKind, kShopKindCount> kShopKinds;

// The row of a shop kind. A kind past the table is a broken invariant and stops the program.
const ShopKind& shop_kind(std::uint8_t kind);

// A shop's stock: (kind, count) pairs, each kind at most once, in the order first stocked.
using Stock = std::vector<std::pair<ItemKind, std::uint32_t>>;

// The draws below f give grade 0 of graded gear, below g grade 1, else grade 2.
struct GradeThresholds {
  double f;
  double g;
  friend bool operator==(const GradeThresholds&, const GradeThresholds&) = default;
};

// The grade thresholds of a place: "Kaupstad" (0.35, 0.85), "Konungsheim" (0.25, 0.85), else by zone:
// 0 (0.3, 0.9), 1 (0.5, 0.95), any other (0.82, 1.0).
GradeThresholds grade_thresholds(std::string_view place_name, std::uint8_t zone);

// Fills a shop's stock from its kind for a place (name and zone), drawing from a stream seeded with
// s0, s1 and s2. The same seeds give the same stock.
Stock shop_stock(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint8_t kind, std::string_view place_name,
                 std::uint8_t zone);

}  // namespace ov_rules::trade::trades
