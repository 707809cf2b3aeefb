/*
 * Checks the shop's price rules against small hand-built tables and resources, without running the
 * shop system. Most tests walk an array of named cases, and the name is printed on failure to tell
 * which row broke. Buying and selling share one fixture of three places, while the tests of
 * standing and notoriety build their own debts and town map. Expected prices are written as
 * numbers, so a change to an item's value, a trade row or a rounding step shows up here.
 */
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::trade::shop {
namespace {

using namespace ov_rules::items;

// These are row numbers of the trades table and must move with it: the expected shares, such as
// 0.6 at the smithy and a third at the fence, depend on the row picked.
constexpr std::uint8_t kSmithy = 0;
constexpr std::uint8_t kGeneralStore = 1;
constexpr std::uint8_t kInn = 3;
constexpr std::uint8_t kFence = 10;

// Place 0 makes nothing and needs nothing; place 1 makes sword2 and meatSmall; place 2 needs healthPotion.
// Places 0 and 1 lie in town 5, place 2 in town 6.
struct PriceTables {
  // The index in both lists is the place number. Three wares entries make place 3 the first one
  // out of range, which the death test relies on.
  sites::TradeTables tables;
  law_word::TownMap towns{{5u, 5u, 6u}, nullptr};
  PriceTables() {
    tables.wares = {sites::PlaceWares{},
                    sites::PlaceWares{.makes = {kSword2, kMeatSmall}},
                    sites::PlaceWares{.needs = {kHealthPotion}}};
    tables.categories = {sites::PlaceCategory::City, sites::PlaceCategory::Town, sites::PlaceCategory::Village};
  }
};

TEST(ShopPrices, BuyingAsksTheValueByPlaceHoursDiscountAndStanding) {
  const PriceTables t;
  struct Case {
    std::string_view name;
    std::uint32_t place;
    ItemKind kind;
    bool after_hours;
    double discount;
    double factor;
    std::uint32_t price;
  };
  // The two discounted sword2 rows sit on either side of the rounding edge. Value 150 made here is
  // 105; 10 % off leaves 94.5, which goes up to 95, while the extra 0.1 / 105 takes off another
  // 0.1 and leaves 94.4, which goes down to 94.
  const Case cases[] = {
      {"a potion at a plain place", 0, kHealthPotion, false, 0.0, 1.0, 20},
      {"after hours a quarter more", 0, kHealthPotion, true, 0.0, 1.0, 25},
      {"a disliked player pays ceil(25 x 1.31)", 0, kHealthPotion, true, 0.0, 1.31, 33},
      {"a factor below 1 gives no rebate", 0, kHealthPotion, false, 0.0, 0.5, 20},
      {"where it is needed, half again", 2, kHealthPotion, false, 0.0, 1.0, 30},
      {"a sword2 where it is made: 0.7 x 150", 1, kSword2, false, 0.0, 1.0, 105},
      {"and 10 % off rounds 94.5 up", 1, kSword2, false, 0.1, 1.0, 95},
      {"94.4 rounds down", 1, kSword2, false, 0.1 + 0.1 / 105.0, 1.0, 94},
      {"never below 1", 0, kBrownCap, false, 0.9, 1.0, 1},
      {"a trinket is worth 250", 0, kRingVigour, false, 0.0, 1.0, 250},
      {"a huge factor is held at the most coins", 0, kRingVigour, false, 0.0, 1e300, kMostCoins},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(buy_price(t.tables, c.place, c.kind, c.after_hours, c.discount, c.factor), c.price) << c.name;
  }
}

TEST(ShopPrices, SellingOffersAShareOfTheValueOrRefuses) {
  const PriceTables t;
  const std::optional<std::pair<std::uint32_t, std::uint32_t>> none;
  // Place first, then town. Town 5 also holds place 1, so this mark is turned away at places 0 and
  // 1 when the map is given.
  const std::pair<std::uint32_t, std::uint32_t> from_place0{0, 5};
  // Place 2 and town 6 match neither the place nor the town of the shop at place 0, so only the
  // halving is left to see.
  const std::pair<std::uint32_t, std::uint32_t> from_elsewhere{2, 6};
  struct Case {
    std::string_view name;
    std::uint32_t place;
    std::uint8_t trade;
    ItemKind kind;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> stolen;
    double discount;
    SellOffer offer;
  };
  // Fractions are chosen to show rounding down: 0.6 x 16 is 9.6 and pays 9, and 0.6 x 4.2 is 2.52
  // and pays 2. The ring at the fence is 250 / 3, so 83; halving it as well would give 41.
  const Case cases[] = {
      {"meatSmall at an inn: floor(0.6 x 6)", 0, kInn, kMeatSmall, none, 0.0, SellOffer::taken(3)},
      {"a settled 20 % adds half: floor(3.6 x 1.1)", 0, kInn, kMeatSmall, none, 0.2, SellOffer::taken(3)},
      {"stolen elsewhere is halved: floor(1.8)", 0, kInn, kMeatSmall, from_elsewhere, 0.0, SellOffer::taken(1)},
      {"where it is made it is worth less: 0.6 x 0.7 x 6", 1, kInn, kMeatSmall, none, 0.0, SellOffer::taken(2)},
      {"brownCap at the store: 1", 0, kGeneralStore, kBrownCap, none, 0.0, SellOffer::taken(1)},
      {"a sword1 at the smithy: 0.6 x 60", 0, kSmithy, kSword1, none, 0.0, SellOffer::taken(36)},
      {"tools at the smithy: 0.6 x 16", 0, kSmithy, kTools, none, 0.0, SellOffer::taken(9)},
      {"cloth is nothing to a smith", 0, kSmithy, kCloth, none, 0.0, SellOffer::refused()},
      {"an oldSword is nothing to a smith", 0, kSmithy, kOldSword, none, 0.0, SellOffer::refused()},
      {"but the fence takes it: floor(4 / 3) = 1", 0, kFence, kOldSword, none, 0.0, SellOffer::taken(1)},
      {"gold is never taken", 0, kGeneralStore, kGold, none, 0.0, SellOffer::refused()},
      {"nor a sack", 0, kGeneralStore, kSack, none, 0.0, SellOffer::refused()},
      {"nor a letter, even by a fence", 0, kFence, kLetter, none, 0.0, SellOffer::refused()},
      {"stolen at this place", 0, kInn, kMeatSmall, from_place0, 0.0, SellOffer::stolen_here()},
      {"stolen in another place of this town", 1, kInn, kMeatSmall, from_place0, 0.0, SellOffer::stolen_here()},
      {"the fence takes it at a third, not halved", 0, kFence, kRingVigour, from_place0, 0.0, SellOffer::taken(83)},
      {"goods the shop would refuse anyway are plainly refused", 0, kSmithy, kCloth, from_place0, 0.0,
       SellOffer::refused()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sell_offer(t.tables, &t.towns, c.place, c.trade, c.kind, c.stolen, c.discount), c.offer) << c.name;
  }
  // The same mark gives stolen_here at place 1 in the table above. Here the town cannot be
  // compared, so 2.52 is halved to 1.26 and pays 1.
  EXPECT_EQ(sell_offer(t.tables, nullptr, 1, kInn, kMeatSmall, from_place0, 0.0), SellOffer::taken(1))
      << "without a town map only the place itself is checked";
}

TEST(ShopPricesDeathTest, APlacePastTheTablesStopsTheProgram) {
  const PriceTables t;
  // Place 3 is the first number past the end, so this also guards against an off-by-one in the
  // bound. The pattern names the place and the count, so a crash for another reason does not pass.
  EXPECT_DEATH(buy_price(t.tables, 3, kBread, false, 0.0, 1.0), "shop place 3 past the trade tables' 3 places");
  EXPECT_DEATH(sell_offer(t.tables, nullptr, 9, kInn, kBread, std::nullopt, 0.0),
               "shop place 9 past the trade tables' 3 places");
}

TEST(ShopPrices, StandingRaisesPricesOnlyBelowZero) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string_view name;
    std::optional<double> regard;
    std::optional<double> standing;
    double owed_here;
    double factor;
  };
  // Below zero each point adds 0.03, down to -25: -10 gives 1.30 and -25 gives 1.75. The notorious
  // share multiplies that, and 1.75 x 1.25 = 2.1875 is expected as 2.19, so the factor is rounded
  // to two decimals.
  const Case cases[] = {
      {"no regard and no standing", std::nullopt, std::nullopt, 0.0, 1.0},
      {"regard -10", -10.0, std::nullopt, 0.0, 1.30},
      {"regard -40 is held at -25", -40.0, std::nullopt, 0.0, 1.75},
      {"and notorious on top: 1.75 x 1.25", -40.0, std::nullopt, 10.0, 2.19},
      {"notorious alone", std::nullopt, std::nullopt, 10.0, 1.25},
      {"owing 9.99 is not notorious", std::nullopt, std::nullopt, 9.99, 1.0},
      {"a good regard does not lower prices", 8.0, std::nullopt, 0.0, 1.0},
      {"the town's standing counts when lower", 5.0, -5.0, 0.0, 1.15},
      {"the people's regard counts when lower", -5.0, 3.0, 0.0, 1.15},
      {"a standing that is not a number is left out", -10.0, kNaN, 0.0, 1.30},
  };
  for (const Case& c : cases) {
    people::People people;
    // The key order differs between the maps: the people's regard is keyed by place and then
    // player, the town's standing by player and then town, and the debts by player and then place.
    if (c.regard) people.standing[{1, 7}] = *c.regard;
    law_word::LawWord word;
    word.towns = std::make_shared<const law_word::TownMap>(std::vector<std::optional<std::uint32_t>>{5u, 5u, 6u},
                                                            nullptr);
    if (c.standing) word.standing[{7, 5}] = *c.standing;
    // A debt of 0 leaves the map without an entry, so those rows also cover a player who is
    // missing from it.
    if (c.owed_here != 0.0) word.wanted[{7, 1}] = c.owed_here;
    EXPECT_DOUBLE_EQ(standing_factor(people, word, 7, 1), c.factor) << c.name;
    // Player 8 has no entry in the three maps, so the factor must be exactly 1; a lookup that
    // ignored the player would fail here.
    EXPECT_EQ(standing_factor(people, word, 8, 1), 1.0) << c.name << ": another player";
  }
}

// Three limits are probed from both sides or alone: 10 at the place, 30 over its town and 100 over
// everything. The map has a fourth place in a town of its own, so that the last sum can be reached
// without place 1.
TEST(ShopPrices, APlayerIsNotoriousByPlaceByTownOrEverywhere) {
  law_word::LawWord word;
  word.towns =
      std::make_shared<const law_word::TownMap>(std::vector<std::optional<std::uint32_t>>{5u, 5u, 6u, 7u}, nullptr);
  struct Case {
    std::string_view name;
    std::vector<std::pair<std::uint32_t, double>> owed;  // place, gold
    bool notorious;
  };
  // The town rows keep place 1 at 9.5, under its own limit, so only the sum with place 0 can
  // decide: 20.5 + 9.5 is 30, and 20.4 + 9.5 is 29.9.
  const Case cases[] = {
      {"10 at the place", {{1, 10.0}}, true},
      {"9.9 at the place", {{1, 9.9}}, false},
      {"30 over the town's places", {{0, 20.5}, {1, 9.5}}, true},
      {"29.9 over the town's places", {{0, 20.4}, {1, 9.5}}, false},
      {"another town's debts count only in the sum of all", {{2, 50.0}, {1, 5.0}}, false},
      {"100 anywhere", {{2, 9.0}, {3, 91.0}}, true},
  };
  for (const Case& c : cases) {
    // The same word serves all rows, so the debts of the row before must go first.
    word.wanted.clear();
    for (const auto& [place, gold] : c.owed) word.wanted[{7, place}] = gold;
    word.wanted[{8, 0}] = 500.0;  // another player's debts never count
    EXPECT_EQ(notorious(word, 7, 1), c.notorious) << c.name;
  }
  word.towns = nullptr;
  word.wanted.clear();
  // These debts sum to 30 and counted as notorious with the map. Without it, 9.5 at the place and
  // 30 overall both stay below their limits.
  word.wanted[{7, 0}] = 20.5;
  word.wanted[{7, 1}] = 9.5;
  EXPECT_FALSE(notorious(word, 7, 1)) << "without the town map there are no towns to sum";
}

TEST(ShopPrices, OnlyTodaysSettledHaggleGivesADiscount) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, HaggleEntry> haggles;
  // State 2 is the settled one; the checks below vary one argument at a time against this entry.
  HaggleEntry settled{.day = 4, .state = HaggleState{.settled = 0.07, .state = 2}};
  haggles[{7, 1}] = settled;
  EXPECT_DOUBLE_EQ(haggled_discount(haggles, 4, 7, 1, kSmithy), 0.07);
  EXPECT_EQ(haggled_discount(haggles, 5, 7, 1, kSmithy), 0.0) << "a deal of yesterday";
  EXPECT_EQ(haggled_discount(haggles, 4, 8, 1, kSmithy), 0.0) << "another player";
  EXPECT_EQ(haggled_discount(haggles, 4, 7, 2, kSmithy), 0.0) << "another site";
  EXPECT_EQ(haggled_discount(haggles, 4, 7, 1, kInn), 0.0) << "never at an inn";
  EXPECT_EQ(haggled_discount(haggles, 4, 7, 1, kFence), 0.0) << "never at a fence";
  // The settled figure of 0.07 is still stored, so the state alone must hold it back.
  haggles[{7, 1}].state.state = 1;
  EXPECT_EQ(haggled_discount(haggles, 4, 7, 1, kSmithy), 0.0) << "a haggle still open";
}

TEST(ShopPrices, CoinSumsHoldAtTheMostAU32Carries) {
  EXPECT_EQ(add_coins(5, 7), 12u);
  EXPECT_EQ(add_coins(kMostCoins - 1, 1), kMostCoins);
  EXPECT_EQ(add_coins(kMostCoins - 1, 2), kMostCoins);
  // The low 32 bits of 2^40 are zero, so cutting b down to 32 bits instead of capping it would
  // give 3.
  EXPECT_EQ(add_coins(3, std::uint64_t{1} << 40), kMostCoins);
  // A plain 64-bit sum would wrap here and come out one below kMostCoins.
  EXPECT_EQ(add_coins(kMostCoins, std::numeric_limits<std::uint64_t>::max()), kMostCoins);
}

}  // namespace
}  // namespace ov_sim::systems::trade::shop
