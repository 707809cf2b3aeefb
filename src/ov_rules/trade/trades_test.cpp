/*
 * Pins down the shop table and the seeded stock generator. The first tests compare the table with
 * a second copy of its main columns and check the grade limits chosen by town or zone. The stock
 * tests either rebuild the random stream by hand to show which output feeds which entry, or sample
 * thousands of stocks through two helpers, one drawing them over many seeds and one counting in
 * how many each kind turns up. The seeds are fixed, so even the checks on frequencies give the
 * same result on each run.
 */
#include "ov_rules/trade/trades.hpp"

#include "ov_base/random.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace ov_rules::trade::trades {
namespace {

using namespace items;

// Columns that would be long to repeat, such as the stock entries, are compared by size here and
// then checked for sane ranges. A change to the shop table has to be made in these rows too.
TEST(ShopKinds, TableRowsAreAsTheShopsExpect) {
  struct Row {
    std::string_view name, keeper;
    double opening, closing, share;
    std::size_t stock;
  };
  const Row rows[] = {
      {"Smithy", "smith", 6.5, 17.0, 0.6, 6},
      {"General store", "storekeeper", 7.0, 19.0, 0.5, 11},
      {"Bakehouse", "baker", 6.0, 16.5, 0.6, 3},
      {"Inn", "innkeeper", 9.0, 23.4, 0.6, 10},
      {"Herbalist", "herbalist", 7.5, 19.0, 0.6, 8},
      {"Produce stall", "stallholder", 7.0, 19.0, 0.6, 5},
      {"Cloth", "clothier", 7.0, 19.0, 0.6, 2},
      {"Pots", "potter", 7.0, 19.0, 0.6, 2},
      {"Leather", "leatherworker", 7.0, 18.0, 0.6, 5},
      {"Mill", "miller", 6.5, 17.0, 0.6, 1},
      {"A quiet word", "fence", 9.0, 23.5, 1.0 / 3.0, 0},
      {"Pedlar's pack", "pedlar", 7.0, 19.5, 0.45, 8},
  };
  // Stops the test when the sizes differ, since the loop below indexes both tables with the same
  // i.
  ASSERT_EQ(kShopKinds.size(), std::size(rows));
  for (std::size_t i = 0; i < kShopKinds.size(); ++i) {
    const ShopKind& k = shop_kind(static_cast<std::uint8_t>(i));
    EXPECT_EQ(k.name, rows[i].name);
    EXPECT_EQ(k.keeper, rows[i].keeper) << k.name;
    // The numbers are compared exactly, not within a tolerance, so 1.0 / 3.0 has to be the same
    // double in both tables.
    EXPECT_EQ(k.opening, rows[i].opening) << k.name;
    EXPECT_EQ(k.closing, rows[i].closing) << k.name;
    EXPECT_EQ(k.share, rows[i].share) << k.name;
    EXPECT_EQ(k.stock.size(), rows[i].stock) << k.name;
    EXPECT_EQ(k.inn, i == kInnShop ? 1 : 0) << k.name;
    EXPECT_EQ(k.fence, i == kFenceShop ? 1 : 0) << k.name;
    // Rows 1, 10 and 11 are the general store, the fence and the pedlar.
    EXPECT_EQ(k.buys_anything, i == 1 || i == 10 || i == 11 ? 1 : 0) << k.name;
    for (const StockEntry& e : k.stock) {
      EXPECT_LE(e.least, e.most) << k.name;
      EXPECT_GT(e.chance, 0.0) << k.name;
      EXPECT_LE(e.chance, 1.0) << k.name;
      if (e.how == StockHow::Fixed) {
        EXPECT_LT(e.kind, kItemKindCount) << k.name;
      }
      // A graded entry's kind is held below 5 instead of below kItemKindCount, so it has a
      // narrower range than a fixed entry's kind.
      if (e.how == StockHow::Graded) {
        EXPECT_LT(e.kind, 5) << k.name;
      }
      // A choice from fewer than two kinds would be no choice; such an entry belongs to the fixed
      // sort.
      if (e.how == StockHow::OneOf) {
        EXPECT_GE(e.list.size(), 2u) << k.name;
      }
      for (ItemKind kind : e.list) EXPECT_LT(kind, kItemKindCount) << k.name;
    }
    for (ItemKind kind : k.buys_kinds) EXPECT_LT(kind, kItemKindCount) << k.name;
  }
  EXPECT_EQ(kShopKinds[3].buys_kinds.size(), 8u);
  EXPECT_TRUE(kShopKinds[4].buys_categories.contains(ItemCategory::SpellPage));
  EXPECT_TRUE(kShopKinds[4].buys_categories.contains(ItemCategory::Scroll));
  EXPECT_EQ(kShopKinds[0].buys_slots.size(), 4u);
  EXPECT_TRUE(kShopKinds[0].buys_slots.contains(EquipSlot::Bow));
  EXPECT_TRUE(kShopKinds[6].buys_kinds.contains(kHides));
}

// The table has 12 rows, so 11 is the last valid kind and 12 is the first that must stop the
// program. The text is matched against what the dying process writes to stderr.
TEST(ShopKindsDeathTest, AKindPastTheTableStops) { EXPECT_DEATH(shop_kind(12), "the len is 12 but the index is 12"); }

TEST(GradeThresholds, ComeFromTheNamedTownsThenTheZone) {
  // Zone 2 alone would give 0.82 and 1.0, as the Bakken row for that zone shows, so this proves
  // that a named town goes before its zone.
  EXPECT_EQ(grade_thresholds("Kaupstad", 2), (GradeThresholds{0.35, 0.85}));
  EXPECT_EQ(grade_thresholds("Konungsheim", 0), (GradeThresholds{0.25, 0.85}));
  // The odd literal is what 0.3 + 0.6 gives in doubles, one step below 0.9.
  EXPECT_EQ(grade_thresholds("Bakken", 0), (GradeThresholds{0.3, 0.8999999999999999}));
  EXPECT_EQ(grade_thresholds("Bakken", 1), (GradeThresholds{0.5, 0.95}));
  EXPECT_EQ(grade_thresholds("Bakken", 2), (GradeThresholds{0.82, 1.0}));
  // A zone above 2 gets the limits of zone 2.
  EXPECT_EQ(grade_thresholds("Bakken", 7), (GradeThresholds{0.82, 1.0}));
}

TEST(ShopStock, TheFenceHasNoStock) {
  for (std::uint32_t s = 0; s < 50; ++s) EXPECT_TRUE(shop_stock(s, s * 7, s * 13, kFenceShop, "Kaupstad", 0).empty());
}

// The stream a shop's stock draws from, for checking where each entry's draws come from.
std::uint32_t stock_seed(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2) {
  // Repeats the generator's own mixing of the three seed words, so a change to the seeding there
  // fails the draw test until it is made here as well. The arithmetic is unsigned and wraps.
  return ((s1 + 1u) * 0x9E3779B1u) ^ s0 ^ (s2 * 0x85EBCA6Bu + 0xA97288EDu);
}

// Entry n reads outputs 4n + 1 to 4n + 4, whether or not it needs them, so an entry that is
// skipped doesn't shift the draws of those after it. Index u[4n] is the chance and u[4n + 2] the
// count.
TEST(ShopStock, EachEntryOwnsFourDrawsOfTheSeededStream) {
  for (std::uint32_t s = 0; s < 200; ++s) {
    // The third seed starts at the top of the 32-bit range and counts down, so the wrapping of the
    // seed arithmetic is exercised too.
    const std::uint32_t s0 = s * 2654435761u, s1 = s, s2 = 0xFFFFFFFFu - s;
    std::uint32_t state = stock_seed(s0, s1, s2);
    double u[8];
    for (double& v : u) v = ov_base::mulberry32_draw(state);
    // The mill's one entry: flour, 5 + floor(6 × u3).
    const Stock mill = shop_stock(s0, s1, s2, 9, "Engen", 1);
    ASSERT_EQ(mill.size(), 1u);
    EXPECT_EQ(mill[0].first, kFlour);
    // With u[2] = 0.5 this is 5 + 3 = 8, and the largest draw below 1 gives 10.
    EXPECT_EQ(mill[0].second, 5u + static_cast<std::uint32_t>(std::floor(6.0 * u[2])));
    // The bakehouse's second entry (flour 2..5 at 0.5) draws its chance and count from outputs 5 and 7.
    const Stock bake = shop_stock(s0, s1, s2, 2, "Bakken", 1);
    const bool flour = u[4] < 0.5;
    ASSERT_EQ(bake.size(), flour ? 2u : 1u);  // no apples outside Grenda and Engen
    if (flour) {
      EXPECT_EQ(bake[1], (std::pair<ItemKind, std::uint32_t>{kFlour, 2u + static_cast<std::uint32_t>(4.0 * u[6])}));
    }
  }
}

// Stocks of one shop kind at a place over many seeds.
std::vector<Stock> stocks(std::uint8_t kind, std::string_view place, std::uint8_t zone, std::uint32_t n = 2000) {
  std::vector<Stock> out;
  // The three seed words all change with s, each in its own way, so that neighbouring samples do
  // not share a seed word pattern.
  for (std::uint32_t s = 0; s < n; ++s) out.push_back(shop_stock(s * 0x9E3779B9u, s, s ^ 0x5555u, kind, place, zone));
  return out;
}

// Counts stocks, not pieces: a kind adds one for each stock that holds it, so dividing by the
// number of stocks gives its share. On the way it checks that a kind has a single pair per stock
// and that no pair has a count of zero.
std::map<ItemKind, std::uint32_t> kinds_seen(const std::vector<Stock>& all) {
  std::map<ItemKind, std::uint32_t> seen;
  for (const Stock& stock : all) {
    std::set<ItemKind> once;
    for (const auto& [kind, count] : stock) {
      EXPECT_TRUE(once.insert(kind).second) << "kind " << int{kind} << " twice";
      EXPECT_GT(count, 0u);
      ++seen[kind];
    }
  }
  return seen;
}

TEST(ShopStock, GradedGearFollowsThePlacesThresholds) {
  const auto zone2 = kinds_seen(stocks(0, "Aasen", 2));
  // The upper limit in zone 2 is 1.0, which a draw from [0, 1) never reaches, so the top grade
  // cannot appear.
  for (ItemKind top : {kSword3, kShield3, kArmor3, kBow3}) EXPECT_FALSE(zone2.contains(top)) << int{top};
  EXPECT_TRUE(zone2.contains(kSword1));
  EXPECT_TRUE(zone2.contains(kSword2));
  const auto capital = kinds_seen(stocks(0, "Konungsheim", 2));
  // Swords are always stocked: grade 0 a quarter of the time, grade 2 about 15 %.
  EXPECT_NEAR(capital.at(kSword1) / 2000.0, 0.25, 0.04);
  // The share of the top grade is what lies above the upper limit: 1 - 0.85 = 0.15 here and 1 -
  // 0.95 = 0.05 in the zone 1 village below.
  EXPECT_NEAR(capital.at(kSword3) / 2000.0, 0.15, 0.04);
  const auto village = kinds_seen(stocks(0, "Aasen", 1));
  EXPECT_NEAR(village.at(kSword1) / 2000.0, 0.5, 0.04);
  EXPECT_NEAR(village.at(kSword3) / 2000.0, 0.05, 0.02);
  EXPECT_TRUE(capital.contains(kTools));
}

TEST(ShopStock, EntriesKeepToTheirZonesAndPlaces) {
  const auto inn_zone0 = kinds_seen(stocks(kInnShop, "Aasen", 0));
  for (ItemKind k : {kCandles, kHealthPotion, kSalt, kPack16, kHerbs}) EXPECT_FALSE(inn_zone0.contains(k)) << int{k};
  // A count equal to the number of samples means that the item is in each stock, not merely
  // likely.
  EXPECT_EQ(inn_zone0.at(kSmokedFish), 2000u);  // Aasen's smoked fish
  const auto inn_zone3 = kinds_seen(stocks(kInnShop, "Moen", 3));
  EXPECT_EQ(inn_zone3.at(kCandles), 2000u);
  EXPECT_EQ(inn_zone3.at(kHerbs), 2000u);
  EXPECT_FALSE(inn_zone3.contains(kSmokedFish));
  EXPECT_NEAR(inn_zone3.at(kPack16) / 2000.0, 0.4, 0.04);

  const auto store = kinds_seen(stocks(1, "Bakken", 0));
  EXPECT_FALSE(store.contains(kBook4));
  EXPECT_NEAR(store.at(kPageLightning) / 2000.0, 0.35, 0.04);
  // The same place in another zone loses the page, so the zone decides here and not the name.
  EXPECT_FALSE(kinds_seen(stocks(1, "Bakken", 1)).contains(kPageLightning));
  EXPECT_NEAR(kinds_seen(stocks(1, "Konungsheim", 1)).at(kBook4) / 2000.0, 0.6, 0.04);
}

// The pedlar's pack can pick the same goods twice, which has to give one pair with the sum of both
// counts.
TEST(ShopStock, CountsStayInTheirRangesAndRepeatedKindsAddUp) {
  std::uint32_t above_three = 0;
  for (const Stock& stock : stocks(11, "Bakken", 1)) {
    for (const auto& [kind, count] : stock) {
      if (kind == kHealthPotion) {
        EXPECT_GE(count, 1u);
        EXPECT_LE(count, 2u);
      }
      // Two draws from the same five goods land in one pair of up to 3 + 2.
      if (kind == kCandles || kind == kSalt || kind == kCloth || kind == kPots || kind == kTools) {
        EXPECT_LE(count, 5u);
        if (count > 3) ++above_three;
      }
    }
  }
  // A single draw gives at most 3, so a higher count proves that at least one stock had its
  // repeated kinds added together.
  EXPECT_GT(above_three, 0u);
  // The cloth shop's two entries are both certain, and the pairs come out in the order of the
  // table.
  for (const Stock& stock : stocks(6, "Bakken", 1, 300)) {
    ASSERT_EQ(stock.size(), 2u);
    EXPECT_EQ(stock[0].first, kCloth);
    EXPECT_GE(stock[0].second, 3u);
    EXPECT_LE(stock[0].second, 8u);
    EXPECT_EQ(stock[1].first, kWool);
  }
}

TEST(ShopStock, SameSeedsSameStock) {
  for (std::uint8_t kind = 0; kind < kShopKindCount; ++kind) {
    EXPECT_EQ(shop_stock(1, 2, 3, kind, "Kaupstad", 0), shop_stock(1, 2, 3, kind, "Kaupstad", 0));
  }
  // Changing only the third seed word by one must already change the pack.
  EXPECT_NE(shop_stock(1, 2, 3, 11, "Kaupstad", 0), shop_stock(1, 2, 4, 11, "Kaupstad", 0));
}

}  // namespace
}  // namespace ov_rules::trade::trades
