/*
 * Checks the shop counter's view by building a small town, writing visits, stock, haggles and
 * standings straight into its world, and comparing the returned record with figures worked out by
 * hand. The fixture holds the town and one player with gear, and its helpers replace the visit,
 * the day's exchange or the trade tables. The view is built anew at each call, so a test can
 * change the world and ask again. In the table-driven tests a new town is made for each row, so no
 * row sees what another left behind. The sorting of goods is tested alone, without a world, and
 * the last test expects the program to stop when the shops are absent.
 */
#include "ov_sim/view/shop_view.hpp"

#include "ov_sim/testing/shop_town.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::view {
namespace {

using namespace ov_rules::items;
using testing::ShopTown;
namespace shop = systems::trade::shop;
namespace sites = systems::trade::sites;

// The shop town with one player of 500 coins (id `player`), and a second player without gear.
struct ShopViewTown {
  // Must stay declared before `player`: members are initialised in declaration order, and `player`
  // gets its id by calling into `town`.
  ShopTown town;
  std::uint32_t player = town.add_player(500);

  std::optional<ShopView> view() const { return shop_view_of(town.w.world, player); }

  // Makes `kind` one of the wares place `place` makes (sold there at 0.7 of its value).
  void made_at(std::uint32_t place, ItemKind kind) {
    // The tables are copied, changed and installed as a new resource, so whoever still holds the
    // earlier handle keeps the earlier tables unchanged.
    auto tables = std::make_shared<sites::TradeTables>(town.tables());
    tables->wares.at(place).makes.push_back(kind);
    town.w.world.insert_resource(sites::TradeData{std::move(tables)});
  }
  // Today's exchange of the player at `site`.
  void exchange(std::uint32_t site, shop::HaggleState state, std::uint32_t day_offset = 0) {
    // An offset of 0 is today and 1 is yesterday. The view only tests whether the stored day
    // equals today, so even a subtraction that wraps below day 0 still reads as another day.
    const std::uint32_t today = town.w.world.resource<DayClock>().day;
    // The key is the same pair of player and site that the view looks up. A second call for the
    // same site replaces the first entry, which lets one test go from an old deal to a current
    // one.
    town.shops().haggles.insert_or_assign({player, site},
                                          shop::HaggleEntry{.day = today - day_offset, .state = std::move(state)});
  }
  // A player's visit at `site`, trading.
  void trading(std::uint32_t who, std::uint32_t site, bool open = true) {
    // Writes the record directly, with no check that `who` is a being or that `site` exists. The
    // tests rely on this to place unknown ids at a counter.
    town.shops().visits.insert_or_assign(who, shop::ShopVisit{.site = site, .open = open});
  }
};

TEST(ShopView, AnswersNoneWhenThePlayerIsAtNoCounter) {
  struct Case {
    std::string_view name;
    void (*set_up)(ShopViewTown&);
  };
  // The rows follow the early returns: no visit or a closed one, then a visit whose `site` is
  // empty, then an id that matches no site. Site ids hold the place times 4096, so 4095 still
  // falls in place 0 and fails only because no site there carries it.
  const Case cases[] = {
      {"no visit", [](ShopViewTown&) {}},
      {"a visit that was left", [](ShopViewTown& t) { t.trading(t.player, ShopTown::kSmithy, false); }},
      {"a visit at no site",
       [](ShopViewTown& t) { t.town.shops().visits[t.player] = shop::ShopVisit{.open = true}; }},
      {"a site id no site of its place carries", [](ShopViewTown& t) { t.trading(t.player, 4095); }},
      {"no trade tables",
       [](ShopViewTown& t) {
         t.town.visit(t.player, ShopTown::kSmithy);
         // A default `TradeData` holds a null handle, so the call ends at the check on the tables
         // although the visit is open and names a real shop.
         t.town.w.world.insert_resource(sites::TradeData{});
       }},
  };
  for (const Case& c : cases) {
    ShopViewTown t;
    c.set_up(t);
    EXPECT_FALSE(t.view().has_value()) << c.name;
  }

  ShopViewTown t;
  // This player is a being in the world but has no `Gear`, so the lookup of the being succeeds and
  // the next check answers none. Id 999 below fails one step earlier, at the lookup itself.
  const std::uint32_t bare = t.town.w.add_player(0.0, 0.0);
  t.trading(bare, ShopTown::kSmithy);
  EXPECT_FALSE(shop_view_of(t.town.w.world, bare).has_value()) << "a player without gear";
  t.trading(999, ShopTown::kSmithy);
  EXPECT_FALSE(shop_view_of(t.town.w.world, 999).has_value()) << "an id of no being";
}

TEST(ShopView, NamesTheShopItsKeeperAndItsTown) {
  ShopViewTown t;
  t.town.visit(t.player, ShopTown::kTownInn);
  const std::optional<ShopView> view = t.view();
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->town_name, "Holt");
  EXPECT_EQ(view->shop, ShopTown::kTownInn);
  EXPECT_EQ(view->keeper, 4u);
  EXPECT_EQ(view->kind, 3);
  EXPECT_FALSE(view->fence);
  // There is one offer per bag place, empty places included, so an index into `offers` is also an
  // index into the bag.
  EXPECT_EQ(view->offers.size(), t.town.gear(t.player).bag.size());
}

TEST(ShopView, PricesAreTheShopsOwnWithHoursDiscountAndStanding) {
  struct Case {
    std::string_view name;
    bool after_hours;
    double agreed;    // an agreed discount of today, 0 for none
    double dislike;   // the player's standing in the town, negated
    std::uint32_t price;
  };
  // Each row adds one factor to the row before: 20 x 0.7 = 14, x 1.25 = 17.5, x 0.9 = 15.75, x 1.5
  // = 23.625. The expected prices are these products rounded to whole coins: 14, 18, 16 and 24.
  const Case cases[] = {
      {"0.7 x 20 = 14 where potions are made", false, 0.0, 0.0, 14},
      {"after hours 0.7 x 20 x 1.25 = 17.5 rounds up", true, 0.0, 0.0, 18},
      {"an agreed tenth off 17.5 gives 15.75", true, 0.1, 0.0, 16},
      {"and a standing factor of 1.5 on top", true, 0.1, 16.67, 24},
  };
  for (const Case& c : cases) {
    ShopViewTown t;
    t.made_at(0, kHealthPotion);
    t.town.stock(ShopTown::kStore, {{kHealthPotion, 3}});
    t.town.visit(t.player, ShopTown::kStore, c.after_hours);
    // A discount counts only as a settled exchange of today, so both `settled` and the state are
    // set. Rows without one store no exchange at all.
    if (c.agreed != 0.0) {
      t.exchange(ShopTown::kStore, shop::HaggleState{
                                       .settled = c.agreed, .state = static_cast<std::uint8_t>(shop::HaggleStanding::Settled)});
    }
    // Standing is keyed by place and player, and the store lies in place 0. A standing of -16.67
    // is what yields the factor of 1.5 expected below.
    if (c.dislike != 0.0) t.town.people().standing[{0, t.player}] = -c.dislike;
    const std::optional<ShopView> view = t.view();
    ASSERT_TRUE(view.has_value()) << c.name;
    ASSERT_EQ(view->goods.size(), 1u) << c.name;
    EXPECT_EQ(view->goods[0].price, c.price) << c.name;
    EXPECT_DOUBLE_EQ(view->price_factor, c.dislike != 0.0 ? 1.5 : 1.0) << c.name;
    EXPECT_EQ(view->after_hours, c.after_hours) << c.name;
  }
}

TEST(ShopView, AnAgreedDiscountOfAnotherDayOrNotAgreedLowersNothing) {
  ShopViewTown t;
  t.town.stock(ShopTown::kStore, {{kHealthPotion, 3}});
  t.town.visit(t.player, ShopTown::kStore);
  // The potion is not made here, so its full price is 20. Had yesterday's 0.2 been applied, the
  // price would be 16.
  t.exchange(ShopTown::kStore, shop::HaggleState{.settled = 0.2, .state = 2}, 1);
  EXPECT_EQ(t.view()->goods.at(0).price, 20u) << "yesterday's deal";
  // Replaces the old entry with one of today that has an offer but no `settled` value. The offer
  // alone must not reach the price.
  t.exchange(ShopTown::kStore, shop::HaggleState{.offer = 0.2, .state = 1});
  EXPECT_EQ(t.view()->goods.at(0).price, 20u) << "a last word is no deal";
}

TEST(ShopView, GoodsCountWhatIsLeftAndBroughtAndSortByCategory) {
  ShopViewTown t;
  t.town.stock(ShopTown::kStore, {{kSalt, 4}, {kHealthPotion, 3}, {kSword1, 1}});
  shop::ShopStock& stock = t.town.shops().stocks.at(ShopTown::kStore);
  // More sold than rolled: the rolled part stops at 0 instead of going negative, and the 2 brought
  // are added after, giving 2. A plain 3 + 2 - 5 would give 0.
  stock.sold[kHealthPotion] = 5;
  stock.bought[kHealthPotion] = 2;
  // The lantern is in `bought` alone, while the potion is in both lists. The first must still be
  // listed, and the second must be listed once.
  stock.bought[kLantern] = 1;
  stock.sold[kSword1] = 1;
  t.town.visit(t.player, ShopTown::kStore);
  const std::optional<ShopView> view = t.view();
  ASSERT_TRUE(view.has_value());
  std::vector<std::pair<ItemKind, std::uint32_t>> counts;
  for (const ShopGoods& g : view->goods) counts.emplace_back(g.kind, g.count);
  const std::vector<std::pair<ItemKind, std::uint32_t>> expected = {
      {kLantern, 1},       // a kit, only brought: before the four categories
      {kHealthPotion, 2},  // 3 rolled, 5 sold: none left, and the 2 brought
      {kSword1, 0},        // sold out, still listed
      {kSalt, 4},          // goods last
  };
  EXPECT_EQ(counts, expected);
}

TEST(ShopView, SortGoodsPutsOtherCategoriesFirstThenConsumablesGearTrinketsGoods) {
  // Only the kind is set, since count and price play no part in the order. Each of the pairs
  // sharing a group, such as salt and cloth, starts in the wrong order or apart, so the tie-break
  // by kind is tested too.
  std::vector<ShopGoods> goods = {{.kind = kSalt},   {.kind = kRingVigour},   {.kind = kSword1},
                                  {.kind = kBread},  {.kind = kHealthPotion}, {.kind = kScrollRevive},
                                  {.kind = kLantern}, {.kind = kCloth}};
  sort_goods(goods);
  std::vector<ItemKind> kinds;
  for (const ShopGoods& g : goods) kinds.push_back(g.kind);
  const std::vector<ItemKind> expected = {kScrollRevive, kLantern, kHealthPotion, kBread,
                                          kSword1,       kRingVigour, kCloth,     kSalt};
  EXPECT_EQ(kinds, expected);
}

TEST(ShopView, OffersFollowTheShopsSellingRuleForEveryBagPlace) {
  ShopViewTown t;
  t.town.visit(t.player, ShopTown::kStore);
  std::vector<ItemStack>& bag = t.town.gear(t.player).bag;
  const auto stolen_from = [](std::uint32_t place, std::uint32_t town) {
    // The owner packs the town into the upper 32 bits and the place into the lower: place 2 of
    // town 1 is (1 << 32) | 2. The town is widened to 64 bits first, because shifting a 32-bit
    // value by 32 is undefined.
    return ItemStack{.state = StackState::Bound, .owner = (std::uint64_t{town} << 32) | place, .count = 1,
                     .kind = kHealthPotion};
  };
  // The stack holds two potions, yet the offer expected below is 10, the price of one: the selling
  // rule is given the kind and not the count.
  bag[0] = ItemStack{.state = StackState::Loose, .count = 2, .kind = kHealthPotion};
  bag[2] = stolen_from(0, 0);  // stolen in Burg itself
  bag[3] = stolen_from(2, 1);  // stolen in Lea, another town
  bag[4] = ItemStack{.state = StackState::Loose, .count = 1, .kind = kLetter};
  const std::optional<ShopView> view = t.view();
  ASSERT_TRUE(view.has_value());
  ASSERT_EQ(view->offers.size(), bag.size());
  EXPECT_EQ(view->offers[0], offer_taken(10)) << "half of 20 at the store";
  EXPECT_EQ(offer_price(view->offers[0]), 10u);
  // Place 1 was never filled, and it still gets an entry, which keeps the later offers in line
  // with their places.
  EXPECT_EQ(view->offers[1], kOfferEmpty);
  EXPECT_EQ(view->offers[2], kOfferStolenHere);
  EXPECT_EQ(offer_price(view->offers[2]), 0u);
  EXPECT_EQ(view->offers[3], offer_taken(5)) << "stolen elsewhere: half again";
  EXPECT_EQ(view->offers[4], kOfferRefused) << "a sealed letter is not for sale";
}

TEST(ShopView, HaggleStepsMoodAndRecordComeFromTodaysExchange) {
  struct Case {
    std::string_view name;
    double offer;
    std::int32_t patience;
    std::uint8_t state;
    double small;
    double big;
    HaggleMood mood;
  };
  // The small step adds 0.04 to the offer and the big one 0.1, both capped at 0.3: 0.05 gives 0.09
  // and 0.15, while 0.28 would give 0.32 and 0.38 and is held at 0.3. Mood follows patience,
  // except that state 1 means the last word even with 4 left.
  const Case cases[] = {
      {"0.28 is held at 0.3 both ways", 0.28, 3, 0, 0.3, 0.3, HaggleMood::Patient},
      {"0.05 asks 0.09 or 0.15", 0.05, 2, 0, 0.09, 0.15, HaggleMood::Listening},
      {"patience 1 is short", 0.1, 1, 0, 0.14, 0.2, HaggleMood::Short},
      {"no patience left is the last word", 0.1, 0, 0, 0.14, 0.2, HaggleMood::LastWord},
      {"a last word whatever the patience", 0.1, 4, 1, 0.14, 0.2, HaggleMood::LastWord},
  };
  for (const Case& c : cases) {
    ShopViewTown t;
    t.town.visit(t.player, ShopTown::kSmithy);
    t.exchange(ShopTown::kSmithy, shop::HaggleState{.reasons = {"Easy-going"},
                                                    .line = "Meet me halfway: 10%.",
                                                    .offer = c.offer,
                                                    .asked = 0.2,
                                                    .settled = 0.0,
                                                    .patience = c.patience,
                                                    .state = c.state});
    const std::optional<ShopView> view = t.view();
    ASSERT_TRUE(view.has_value()) << c.name;
    ASSERT_TRUE(view->haggle_lines.has_value()) << c.name;
    EXPECT_EQ(*view->haggle_lines, std::vector<std::string>{"Easy-going"}) << c.name;
    EXPECT_EQ(view->haggle_word, "Meet me halfway: 10%.") << c.name;
    EXPECT_DOUBLE_EQ(view->haggle_at, c.offer) << c.name;
    EXPECT_DOUBLE_EQ(view->haggle_mark, 0.2) << c.name;
    EXPECT_DOUBLE_EQ(view->haggle_step_small, c.small) << c.name;
    EXPECT_DOUBLE_EQ(view->haggle_step_big, c.big) << c.name;
    EXPECT_EQ(view->haggle_mood, static_cast<std::uint8_t>(c.mood)) << c.name;
    // The state is passed through as stored. With patience 0 the mood turns to the last word while
    // the state stays 0.
    EXPECT_EQ(view->haggle_state, c.state) << c.name;
  }
}

TEST(ShopView, WithoutAnExchangeTodayTheKeepersStanceOpens) {
  ShopViewTown t;
  t.town.visit(t.player, ShopTown::kSmithy);
  // Yesterday's settled exchange is left in place on purpose: its line, its offer of 0.2 and its
  // state 2 must all be absent from the view.
  t.exchange(ShopTown::kSmithy, shop::HaggleState{.line = "Done.", .offer = 0.2, .state = 2}, 1);
  const std::optional<ShopView> view = t.view();
  ASSERT_TRUE(view.has_value());
  // The expected stance comes from the shop rule itself, called with the same player, bag and
  // site, so this checks that the view passes it on and not how the keeper arrives at it.
  const shop::HaggleStance stance = shop::haggle_stance(t.town.view(), t.town.shops(), t.player,
                                                        t.town.gear(t.player).bag, 0, t.town.site(ShopTown::kSmithy));
  ASSERT_TRUE(view->haggle_lines.has_value());
  EXPECT_EQ(*view->haggle_lines, stance.reasons);
  EXPECT_EQ(stance.patience, 2u) << "an even-tempered keeper and a stranger";
  EXPECT_EQ(view->haggle_mood, static_cast<std::uint8_t>(HaggleMood::Listening));
  EXPECT_EQ(view->haggle_word, "") << "yesterday's line is not today's";
  EXPECT_DOUBLE_EQ(view->haggle_at, 0.0);
  // With no exchange the offer stands at 0, so the steps are the bare 0.04 and 0.1.
  EXPECT_DOUBLE_EQ(view->haggle_step_small, 0.04);
  EXPECT_DOUBLE_EQ(view->haggle_step_big, 0.1);
  EXPECT_EQ(view->haggle_state, 0);

  // The visit is replaced by one whose last argument is 1, which makes the keeper's stance a
  // refusal. The old exchange is still another day's, so the stance is asked again.
  t.town.visit(t.player, ShopTown::kSmithy, false, 1);
  EXPECT_EQ(t.view()->haggle_state, static_cast<std::uint8_t>(shop::HaggleStanding::Refused))
      << "a keeper who will not haggle with the player";
}

TEST(ShopView, NoHagglingAtAnInnAFenceOrAfterHours) {
  struct Case {
    std::string_view name;
    std::uint32_t site;
    bool after_hours;
    bool haggles;
  };
  const Case cases[] = {
      {"the smithy in hours", ShopTown::kSmithy, false, true},
      {"the smithy after hours", ShopTown::kSmithy, true, false},
      {"an inn", ShopTown::kCityInn, false, false},
      {"the fence", ShopTown::kFence, false, false},
  };
  for (const Case& c : cases) {
    ShopViewTown t;
    t.town.visit(t.player, c.site, c.after_hours);
    // An exchange of today is stored for every row, so where haggling is not allowed the view has
    // to leave out a record that does exist.
    t.exchange(c.site, shop::HaggleState{.line = "Hm. 5% off, say?", .offer = 0.05});
    const std::optional<ShopView> view = t.view();
    ASSERT_TRUE(view.has_value()) << c.name;
    // Whether the lines are present tells if haggling is possible here. The smithy's exchange has
    // no reasons, and its empty list still counts as present.
    EXPECT_EQ(view->haggle_lines.has_value(), c.haggles) << c.name;
    EXPECT_EQ(view->haggle_word.empty(), !c.haggles) << c.name;
    EXPECT_EQ(view->fence, c.site == ShopTown::kFence) << c.name;
  }
}

TEST(ShopView, BedsAndTheStrongboxByTheInnsClass) {
  struct Case {
    std::string_view name;
    std::uint32_t site;
    double dislike;
    std::uint32_t beds;
    std::uint32_t price;
    bool strongbox;
  };
  const Case cases[] = {
      {"a city inn", ShopTown::kCityInn, 0.0, 1, 12, true},
      {"a town inn", ShopTown::kTownInn, 0.0, 1, 8, false},
      {"a village inn", ShopTown::kVillageInn, 0.0, 1, 6, false},
      {"a city inn at a factor of 1.5", ShopTown::kCityInn, 16.67, 1, 18, true},
      {"a smithy lets no beds", ShopTown::kSmithy, 0.0, 0, 0, false},
  };
  for (const Case& c : cases) {
    ShopViewTown t;
    t.town.visit(t.player, c.site);
    // Recovers the place from the site id, so that the dislike lands in the town the inn stands
    // in.
    const std::uint32_t place = c.site / 4096;
    if (c.dislike != 0.0) t.town.people().standing[{static_cast<std::int32_t>(place), t.player}] = -c.dislike;
    const std::optional<ShopView> view = t.view();
    ASSERT_TRUE(view.has_value()) << c.name;
    EXPECT_EQ(view->beds, c.beds) << c.name;
    // The price means something only where beds are let, so the smithy's 0 in the table is not
    // compared.
    if (c.beds != 0) {
      EXPECT_EQ(view->bed_price, c.price) << c.name;
    }
    EXPECT_EQ(view->strongbox, c.strongbox) << c.name;
  }
}

TEST(ShopView, CountsOtherPlayersTradingAtTheSameCounter) {
  ShopViewTown t;
  t.town.visit(t.player, ShopTown::kSmithy);
  EXPECT_EQ(t.view()->others_at_counter, 0) << "alone";
  // The added ids belong to no being. The count goes by the visit records alone: another player's
  // id, an open visit and the same site.
  t.trading(t.player + 100, ShopTown::kStore);
  EXPECT_EQ(t.view()->others_at_counter, 0) << "another at another shop";
  t.trading(t.player + 101, ShopTown::kSmithy, false);
  EXPECT_EQ(t.view()->others_at_counter, 0) << "another who left";
  t.trading(t.player + 102, ShopTown::kSmithy);
  t.trading(t.player + 103, ShopTown::kSmithy);
  EXPECT_EQ(t.view()->others_at_counter, 2);
}

TEST(ShopView, ServedAfterHoursOrWhileTheKeeperIsAtTheCounter) {
  struct Case {
    std::string_view name;
    double hour;
    bool after_hours;
    bool served;
  };
  // The second and third rows share the hour of 21 and differ only in the after-hours flag, which
  // is enough to be served without the keeper at the counter.
  const Case cases[] = {
      {"the smithy at noon", 12.0, false, true},
      {"the smithy at nine in the evening", 21.0, false, false},
      {"let in after hours", 21.0, true, true},
  };
  for (const Case& c : cases) {
    ShopViewTown t;
    t.town.set_hour(c.hour);
    t.town.visit(t.player, ShopTown::kSmithy, c.after_hours);
    EXPECT_EQ(t.view()->served, c.served) << c.name;
  }
}

TEST(ShopView, ReadsWithoutChangingTheShops) {
  ShopViewTown t;
  t.town.visit(t.player, ShopTown::kSmithy);
  // Copied after the visit, so that the visit's own changes are not blamed on the view. The whole
  // resource is compared, which would reveal a stock or haggle entry created by a mere lookup.
  const shop::Shops before = t.town.shops();
  ASSERT_TRUE(t.view().has_value());
  EXPECT_EQ(t.town.w.world.resource<shop::Shops>(), before) << "a site never traded with stays unstored";
}

TEST(ShopViewDeathTest, AWorldWithoutTheShopsStops) {
  ShopViewTown t;
  // No visit is needed, because the shops are fetched before any visit is looked up.
  t.town.w.world.remove_resource<shop::Shops>();
  // The view runs in a child process and its error output is matched. The `.*` lets the type's
  // name carry its namespaces before `Shops`.
  EXPECT_DEATH(t.view(), "Resource does not exist: .*Shops");
}

}  // namespace
}  // namespace ov_sim::view
