/*
 * Checks the stock rules against hand-worked numbers: the staggered restock period, how sold and
 * brought goods change the count on offer, and how a stored record is carried forward to the
 * viewed day. The test of taking and bringing works on a bare `ShopStock`; the ageing tests put a
 * record into the town with `store`, then set the day and ask again through `view_on`.
 * `stock_of_site` answers with a copy, so ageing shows in the returned stock and not in the stored
 * record.
 */
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/testing/shop_town.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::trade::shop {
namespace {

using namespace ov_rules::items;
using testing::ShopTown;

// The id modulo 3 is added to the day before dividing: site 2 on day 1 gives (1 + 2) / 3 = 1,
// while site 0 reaches period 1 only on day 3.
TEST(ShopStock, SitesRollEveryThreeDaysStaggeredByTheirId) {
  // {site, day, period}
  const std::uint32_t cases[][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 1},
                                    {0, 2, 0}, {1, 2, 1}, {2, 2, 1}, {0, 3, 1}, {1, 3, 1}, {2, 3, 1}};
  for (const auto& c : cases) EXPECT_EQ(restock_period(c[0], c[1]), c[2]) << "site " << c[0] << " day " << c[1];
}

TEST(ShopStock, ASiteNeverTradedWithShowsThePlainRollForItsPlace) {
  ShopTown town;
  const ShopStock stock = stock_of_site(town.view(), town.shops(), town.site(ShopTown::kSmithy));
  // The expected roll is made directly from the rules, so seed, period, shop kind, place name and
  // class must all match what the town feeds into `roll`.
  const auto rolled = ov_rules::trade::trades::shop_stock(77, ShopTown::kSmithy, restock_period(ShopTown::kSmithy, 0),
                                                          0, "Burg", 0);
  ASSERT_FALSE(rolled.empty());
  EXPECT_EQ(stock.full, rolled);
  EXPECT_TRUE(stock.sold.empty());
  EXPECT_TRUE(stock.bought.empty());
  EXPECT_EQ(available(stock, kLetter), 0u) << "a kind not rolled";
  EXPECT_EQ(available(stock, rolled.front().first), rolled.front().second);
  EXPECT_TRUE(town.shops().stocks.empty()) << "looking changes nothing";
  EXPECT_EQ(stock_of_site(town.view(), town.shops(), town.site(ShopTown::kSmithy)), stock) << "the same every time";
  EXPECT_TRUE(stock_of_site(town.view(), town.shops(), town.site(ShopTown::kFence)).full.empty()) << "a fence";
}

TEST(ShopStock, TakingBringingAndTheirLimits) {
  ShopStock stock{.full = {{kBread, 5}, {kCheese, 1}}};
  take_one(stock, kBread);
  take_one(stock, kBread);
  take_one(stock, kBread);
  EXPECT_EQ(available(stock, kBread), 2u);
  EXPECT_EQ(stock.sold.at(kBread), 3u);
  bring(stock, kCheese, 5);
  // 5 + 7 = 12 is clipped to 9. The cap holds for brought units alone, so the one rolled cheese
  // still counts on top and 10 are on offer.
  bring(stock, kCheese, 7);
  EXPECT_EQ(stock.bought.at(kCheese), 9u) << "goods brought count for 9 at most";
  EXPECT_EQ(available(stock, kCheese), 10u);
  take_one(stock, kCheese);
  EXPECT_EQ(stock.bought.at(kCheese), 8u) << "brought goods go first";
  EXPECT_FALSE(stock.sold.contains(kCheese));
  bring(stock, kApples, 1);
  take_one(stock, kApples);
  EXPECT_FALSE(stock.bought.contains(kApples)) << "an entry that reaches 0 goes";
  bring(stock, kApples, 0);
  EXPECT_FALSE(stock.bought.contains(kApples)) << "nothing brought makes no entry";
  // More missing than the 5 rolled: `available` subtracts min(5, 9), so the unsigned count stops
  // at 0 instead of wrapping.
  stock.sold[kBread] = 9;
  EXPECT_EQ(available(stock, kBread), 0u) << "never below 0";
}

// A stored stock of the smithy, as of day `day`.
void store(ShopTown& town, ShopStock stock) { town.shops().stocks[ShopTown::kSmithy] = std::move(stock); }
// The day must be set before the view is taken, as `stock_of_site` picks the period and the ageing
// from the view's day.
ShopStock view_on(ShopTown& town, std::uint32_t day) {
  town.w.world.resource_mut<DayClock>().day = day;
  return stock_of_site(town.view(), town.shops(), town.site(ShopTown::kSmithy));
}

TEST(ShopStock, BoughtUnitsComeBackByHalfTheFullCountADayAndBroughtOnesGoOneADay) {
  // Site 1 rolls on days 2, 5, 8...: days 2 to 4 are one period.
  ShopTown town;
  struct Case {
    std::string_view name;
    std::uint32_t full;
    std::uint32_t sold;
    std::uint32_t days;
    std::uint32_t sold_after;  // 0: the entry is gone
  };
  // A day returns full − floor(full / 2) units: 3 for a full count of 5, 2 for 4 and 1 for 1. An
  // entry goes once the returned units reach what is missing, so 4 of 4 is gone after 2 × 2.
  const Case cases[] = {
      {"5 of 5 sold, a day later 3 are back", 5, 5, 1, 2},
      {"3 of 5 sold come back in a day", 5, 3, 1, 0},
      {"1 of 1 comes back in a day", 1, 1, 1, 0},
      {"4 of 4 need two days", 4, 4, 1, 2},
      {"and are back after two", 4, 4, 2, 0},
      {"the same day ages nothing", 4, 4, 0, 4},
  };
  for (const Case& c : cases) {
    store(town, ShopStock{.full = {{kSword1, c.full}},
                          .sold = {{kSword1, c.sold}, {kLetter, 1}},
                          .bought = {{kCloth, 2}},
                          .period = 1,
                          .day = 2});
    const ShopStock stock = view_on(town, 2 + c.days);
    EXPECT_EQ(stock.sold.contains(kSword1) ? stock.sold.at(kSword1) : 0, c.sold_after) << c.name;
    EXPECT_EQ(stock.sold.contains(kLetter), c.days == 0) << c.name << ": a kind not rolled counts as 1 full";
    // The guard on two days or more keeps the unsigned `2 - c.days` from wrapping.
    EXPECT_EQ(stock.bought.contains(kCloth) ? stock.bought.at(kCloth) : 0, c.days >= 2 ? 0u : 2 - c.days) << c.name;
    EXPECT_EQ(stock.day, 2 + c.days) << c.name;
    EXPECT_EQ(stock.full, (std::vector<std::pair<ItemKind, std::uint32_t>>{{kSword1, c.full}})) << c.name;
  }
  // Day 3 is still in period 1, since (3 + 1) / 3 = 1, so the stored roll is kept and only the
  // backward step is tested.
  store(town, ShopStock{.full = {{kSword1, 4}}, .sold = {{kSword1, 4}}, .period = 1, .day = 4});
  const ShopStock back = view_on(town, 3);
  EXPECT_EQ(back.sold.at(kSword1), 4u) << "a day going backwards ages by nothing";
  EXPECT_EQ(back.day, 3u);
}

TEST(ShopStock, ANewPeriodRollsAfreshCarryingWhatIsStillMissing) {
  ShopTown town;
  // The roll of day 5 (period 2 of site 1).
  const auto rolled = ov_rules::trade::trades::shop_stock(77, ShopTown::kSmithy, 2, 0, "Burg", 0);
  ASSERT_FALSE(rolled.empty());
  const auto [kind, count] = rolled.front();
  // Were the rolled kind the letter, the two `sold` entries below would share a key and the
  // dropped-kind check would mean nothing.
  ASSERT_NE(kind, kLetter);
  // Stored on day 4, the last of period 1: more of `kind` missing than the new roll has, and a letter that the
  // new roll lacks.
  store(town, ShopStock{.full = {{kind, count + 5}},
                        .sold = {{kind, count + 5}, {kLetter, 3}},
                        .bought = {{kLetter, 3}},
                        .period = 1,
                        .day = 4});
  const ShopStock stock = view_on(town, 5);
  EXPECT_EQ(stock.full, rolled);
  EXPECT_EQ(stock.period, 2u);
  // Carried as min(count, count + 5) = count, then a day's ageing gives back count − floor(count / 2).
  const std::uint32_t left = count / 2;
  // With a count of 5, 5 are carried, 3 come back and 2 stay missing; with a count of 1 the entry
  // is erased, which reads as 0 here.
  EXPECT_EQ(stock.sold.contains(kind) ? stock.sold.at(kind) : 0, left);
  EXPECT_FALSE(stock.sold.contains(kLetter)) << "a kind dropped from the roll loses its missing units";
  EXPECT_EQ(stock.bought.at(kLetter), 2u) << "but what players brought stays, ageing one a day";
}

}  // namespace
}  // namespace ov_sim::systems::trade::shop
