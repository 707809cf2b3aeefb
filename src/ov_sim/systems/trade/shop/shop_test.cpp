/*
 * Checks `shop_system` from the outside: a test builds a `ShopTown`, writes visits, stock and
 * purses, presses shop actions and runs the system, then reads the events sent and the `Shops`,
 * gear and clock left behind. Events belong to the latest run, while coins, stock, dealings and
 * lodgings carry over, and the tests with several presses build on that. Where a refusal must
 * change nothing, `Shops` is copied after the set-up and before the run, because opening a visit
 * or setting stock changes it too. Prices are written as plain numbers, so a changed item value or
 * rate shows up here as a different sum.
 */
#include "ov_sim/systems/trade/shop/shop.hpp"

#include "ov_sim/testing/resource_bytes.hpp"
#include "ov_sim/testing/shop_town.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_sim::systems::trade::shop {
namespace {

using namespace ov_rules::items;
using testing::ShopTown;

// How many events of any shop kind the last run sent.
std::size_t shop_events(ShopTown& town) {
  // Adds law notices and spoken lines to the trade events, so a total of 0 proves silence and a
  // total of 1 proves that the one event a test looked at came alone.
  return town.w.sent<ShopShut>().size() + town.w.sent<ShopBought>().size() + town.w.sent<ShopTooDear>().size() +
         town.w.sent<ShopSold>().size() + town.w.sent<PackFull>().size() + town.w.sent<ActRefused>().size() +
         town.w.sent<InnNight>().size() + town.w.sent<events::LawNotice>().size() +
         town.w.sent<events::PersonCall>().size();
}

// Player q has no visit record at all. The check uses `contains` because `operator[]` on the map
// would itself insert the record whose absence is being tested.
TEST(ShopSystem, LeavingClosesAVisitWithOrWithoutASite) {
  ShopTown town;
  const std::uint32_t p = town.add_player();
  const std::uint32_t q = town.add_player();
  town.shops().visits[p] = ShopVisit{.open = true};
  town.act(p, ShopAction::Leave);
  town.act(q, ShopAction::Leave);
  town.run();
  EXPECT_FALSE(town.shops().visits.at(p).open);
  EXPECT_FALSE(town.shops().visits.contains(q)) << "leaving without a visit makes none";
  EXPECT_EQ(shop_events(town), 0u);
}

TEST(ShopSystem, OnlyTheShopsTagsOfAnOpenVisitByAnAblePlayerAreCarriedOut) {
  struct Case {
    std::string_view name;
    // A raw byte rather than a `ShopAction`, so that a row can press tags just outside the range 8
    // to 12.
    std::uint8_t tag;
    bool open = true;
    std::uint8_t combat = 0;
    bool known_site = true;
    bool bought;
  };
  // The first row is a purchase that goes through; each refused row differs from it in one input,
  // so a failure names the condition that broke. Combat states 10 and 11 mark the two sides of the
  // line between able and not able.
  const Case cases[] = {
      {"a buy", 8, true, 0, true, true},
      {"tag 7 is not the shop's", 7, true, 0, true, false},
      {"tag 13 is not the shop's", 13, true, 0, true, false},
      {"a closed visit", 8, false, 0, true, false},
      {"a player knocked down (10) still trades", 8, true, 10, true, true},
      {"a player down (11) does not", 8, true, 11, true, false},
      {"a site that does not exist", 8, true, 0, false, false},
  };
  for (const Case& c : cases) {
    // A fresh town for each row, so that a purchase in one row cannot lower the stock or the purse
    // of the next.
    ShopTown town;
    const std::uint32_t p = town.add_player(100, fighting::Combat{.state = c.combat});
    town.visit(p, c.known_site ? ShopTown::kSmithy : 77);
    town.shops().visits[p].open = c.open;
    town.stock(ShopTown::kSmithy, {{kSword1, 2}});
    // Taken after the visit and the stock are written; a copy made earlier would differ from the
    // end state even when the system did nothing.
    const Shops before = town.shops();
    town.tag(p, c.tag, kSword1);
    town.run();
    EXPECT_EQ(town.w.sent<ShopBought>().size(), c.bought ? 1u : 0u) << c.name;
    if (!c.bought) {
      EXPECT_EQ(shop_events(town), 0u) << c.name;
      EXPECT_EQ(town.shops(), before) << c.name;
      EXPECT_EQ(town.gear(p).gold, 100u) << c.name;
    }
  }
}

TEST(ShopSystem, AShutShopAnswersUnlessThePlayerWasLetInAfterHours) {
  ShopTown town;
  const std::uint32_t p = town.add_player(100);
  const std::uint32_t q = town.add_player(100);
  town.visit(p, ShopTown::kSmithy);
  town.visit(q, ShopTown::kSmithy, true);
  town.stock(ShopTown::kSmithy, {{kHealthPotion, 5}});
  // Hours run from 4 up to 28, so the small hours belong to the day before: 27 is 24 + 3.
  town.set_hour(27.0);  // 3:00
  town.act(p, ShopAction::Buy, kHealthPotion);
  town.act(q, ShopAction::Buy, kHealthPotion);
  town.run();
  EXPECT_EQ(town.w.sent<ShopShut>(), (std::vector<ShopShut>{{.player = p}}));
  // The price before the surcharge is 20, and 20 × 1.25 = 25. Player p, at the same site and hour
  // but without `after_hours`, is turned away before any price is charged.
  EXPECT_EQ(town.w.sent<ShopBought>(), (std::vector<ShopBought>{{.player = q, .price = 25, .kind = kHealthPotion}}))
      << "after hours a quarter dearer";
}

TEST(ShopSystem, TheLowerIdGetsTheLastUnit) {
  ShopTown town;
  const std::uint32_t p = town.add_player(100);
  const std::uint32_t q = town.add_player(100);
  town.visit(p, ShopTown::kSmithy);
  town.visit(q, ShopTown::kSmithy);
  town.stock(ShopTown::kSmithy, {{kSword1, 1}});
  // The higher id presses first on purpose: the outcome must follow the ascending id order of the
  // system, not the order in which inputs were written.
  town.act(q, ShopAction::Buy, kSword1);
  town.act(p, ShopAction::Buy, kSword1);
  town.run();
  EXPECT_EQ(town.w.sent<ShopBought>(), (std::vector<ShopBought>{{.player = p, .price = 60, .kind = kSword1}}));
  EXPECT_EQ(shop_events(town), 1u) << "the other gets nothing, not even an event";
  EXPECT_EQ(town.gear(q).gold, 100u);
}

// The purse holds exactly the price of 60, which fixes the edge of the rule: coins equal to the
// price are enough. One coin less is refused in the table of refusals below.
TEST(Buying, APurchasePaysTakesAUnitAndCountsTheCoinsDealt) {
  ShopTown town;
  const std::uint32_t p = town.add_player(60);
  town.visit(p, ShopTown::kSmithy);
  town.stock(ShopTown::kSmithy, {{kSword1, 2}});
  town.act(p, ShopAction::Buy, kSword1);
  town.run();
  EXPECT_EQ(town.w.sent<ShopBought>(), (std::vector<ShopBought>{{.player = p, .price = 60, .kind = kSword1}}));
  EXPECT_EQ(town.gear(p).gold, 0u) << "exactly the price";
  EXPECT_EQ(town.gear(p).bag[0], (ItemStack{.state = StackState::Loose, .count = 1, .kind = kSword1}));
  EXPECT_EQ(town.shops().dealt.at({p, ShopTown::kSmithy}), 60u);
  EXPECT_EQ(town.shops().stocks.at(ShopTown::kSmithy).sold.at(kSword1), 1u);
  // Out of stock: nothing at all.
  town.gear(p).gold = 1000;
  // Takes the second and last sword. The press after it finds none, and with 1000 coins put in the
  // purse beforehand a lack of money cannot be the reason for the silence.
  town.act(p, ShopAction::Buy, kSword1);
  town.run();
  town.act(p, ShopAction::Buy, kSword1);
  const Shops before = town.shops();
  town.run();
  EXPECT_EQ(shop_events(town), 0u);
  EXPECT_EQ(town.shops(), before);
}

TEST(Buying, RefusalsChangeNeitherCoinsNorStockNorDealings) {
  struct Case {
    std::string_view name;
    std::uint8_t kind;
    std::uint32_t coins;
    bool fill_bag;
    std::size_t bag = kBasePlaces;
  };
  // Each row has enough coins and stock for all but the one obstacle it names: 59 coins are one
  // short of 60, and a pack of 16 places adds nothing to a bag that already has 16 or 20.
  const Case cases[] = {
      {"too dear", kSword1, 59, false},
      {"a full pack", kSword1, 100, true},
      {"a pack16 on 16 places", kPack16, 1000, false, 16},
      {"a pack16 on 20 places", kPack16, 1000, false, 20},
      {"an item kind past the table", 200, 1000, false},
  };
  for (const Case& c : cases) {
    ShopTown town;
    const std::uint32_t p = town.add_player(c.coins);
    town.gear(p).bag.resize(c.bag);
    if (c.fill_bag) {
      for (ItemStack& slot : town.gear(p).bag) slot = {.state = StackState::Loose, .count = 1, .kind = kBread};
    }
    town.visit(p, ShopTown::kStore);
    // Kind 200 is stocked too, so that its refusal comes from the kind being past the item table
    // and not from an empty shelf.
    town.stock(ShopTown::kStore, {{kSword1, 2}, {kPack16, 1}, {200, 3}});
    const Shops before = town.shops();
    const fighting::Gear gear_before = town.gear(p);
    town.act(p, ShopAction::Buy, c.kind);
    town.run();
    EXPECT_EQ(town.shops(), before) << c.name;
    EXPECT_EQ(town.gear(p), gear_before) << c.name;
    EXPECT_TRUE(town.w.sent<ShopBought>().empty()) << c.name;
  }
  // The events of each refusal.
  ShopTown town;
  // The same player goes on through all the refusals, so each step first removes the previous
  // obstacle: coins are raised before the full bag is tried, and the bag is set to 16 places
  // before the pack is.
  const std::uint32_t p = town.add_player(59);
  town.visit(p, ShopTown::kStore);
  town.stock(ShopTown::kStore, {{kSword1, 2}, {kPack16, 1}, {kPack20, 1}});
  town.act(p, ShopAction::Buy, kSword1);
  town.run();
  EXPECT_EQ(town.w.sent<ShopTooDear>(), (std::vector<ShopTooDear>{{.player = p, .price = 60, .kind = kSword1}}));
  town.gear(p).gold = 2000;
  for (ItemStack& slot : town.gear(p).bag) slot = {.state = StackState::Loose, .count = 1, .kind = kBread};
  town.act(p, ShopAction::Buy, kSword1);
  town.run();
  EXPECT_EQ(town.w.sent<PackFull>(), (std::vector<PackFull>{{.player = p}}));
  town.gear(p).bag.resize(16);
  town.act(p, ShopAction::Buy, kPack16);
  town.run();
  EXPECT_EQ(town.w.sent<ActRefused>(),
            (std::vector<ActRefused>{{.reason = systems::items::RefusedFor::PackNoLarger, .player = p}}));
  // A larger pack goes to its own place, even with every bag place taken.
  town.act(p, ShopAction::Buy, kPack20);
  town.run();
  ASSERT_EQ(town.w.sent<ShopBought>().size(), 1u);
  // Wearing the pack sets the number of bag places, here from 16 to 20, and the pack itself takes
  // no bag place.
  EXPECT_EQ(town.gear(p).bag.size(), 20u);
  EXPECT_EQ(town.gear(p).worn_at(WornPlace::Pack), kPack20);
}

TEST(Selling, AWholeStackIsPaidForAndJoinsTheStock) {
  ShopTown town;
  const std::uint32_t p = town.add_player(10);
  town.visit(p, ShopTown::kCityInn);
  town.stock(ShopTown::kCityInn, {{kBread, 3}});
  // Preset so that the sale runs into the limit of 9 units of a kind brought by players.
  town.shops().stocks[ShopTown::kCityInn].bought[kMeatSmall] = 5;
  town.gear(p).bag[2] = {.state = StackState::Loose, .count = 5, .kind = kMeatSmall};
  town.act(p, ShopAction::Sell, 2, 1);
  town.run();
  // Five units at 3 coins each make 15. The player is paid for all five, although the stock on
  // offer grows by four, from 5 to 9.
  EXPECT_EQ(town.w.sent<ShopSold>(), (std::vector<ShopSold>{{.player = p, .count = 5, .coins = 15, .kind = kMeatSmall}}));
  EXPECT_EQ(town.gear(p).gold, 25u);
  EXPECT_TRUE(town.gear(p).bag[2].is_empty());
  EXPECT_EQ(town.shops().dealt.at({p, ShopTown::kCityInn}), 15u);
  EXPECT_EQ(town.shops().stocks.at(ShopTown::kCityInn).bought.at(kMeatSmall), 9u) << "5 + 5 held at 9";
  // Without the flag a single unit goes.
  town.gear(p).bag[0] = {.state = StackState::Loose, .count = 4, .kind = kBread};
  // The value 2 has bit 0 clear, so one unit is sold out of four and three stay. Testing p2 for
  // not being 0 instead of masking bit 0 would sell the whole stack.
  town.act(p, ShopAction::Sell, 0, 2);  // bit 1 is not the flag
  town.run();
  EXPECT_EQ(town.w.sent<ShopSold>().at(0).count, 1u);
  EXPECT_EQ(town.gear(p).bag[0].count, 3u);
}

TEST(Selling, TheFenceKeepsNoStockAndRefusalsSendOnlyTheirNotice) {
  ShopTown town;
  const std::uint32_t p = town.add_player();
  // `Bound` is what makes the stack count as not the carrier's own; the owner number holds the
  // theft marks, here place 0 and town 0.
  const ItemStack stolen_here{.state = StackState::Bound, .owner = (std::uint64_t{0} << 32) | 0, .count = 2,
                              .kind = kRingVigour};
  town.gear(p).bag[0] = stolen_here;
  town.gear(p).bag[1] = {.state = StackState::Loose, .count = 1, .kind = kLetter};
  town.visit(p, ShopTown::kFence);
  town.act(p, ShopAction::Sell, 0);
  town.run();
  // The fence takes marked goods, at 83 coins for a ring that brings 125 at the store when it is
  // the player's own (375 for three in the test further down).
  EXPECT_EQ(town.w.sent<ShopSold>(), (std::vector<ShopSold>{{.player = p, .count = 1, .coins = 83, .kind = kRingVigour}}));
  // Not even an empty record may appear for the fence, since `stocks` is part of the compared and
  // saved state.
  EXPECT_TRUE(town.shops().stocks.empty());
  // The same goods at the store of the place they were stolen in.
  town.visit(p, ShopTown::kStore);
  // Copied after the new visit is opened and after the fence's sale, which has already added to
  // the coins dealt.
  const Shops before = town.shops();
  town.act(p, ShopAction::Sell, 0);
  town.run();
  ASSERT_EQ(town.w.sent<events::LawNotice>().size(), 1u);
  const events::LawNotice notice = town.w.sent<events::LawNotice>()[0];
  EXPECT_EQ(notice.kind, 17);
  EXPECT_EQ(notice.player, p);
  EXPECT_EQ(notice.place, 0u);
  EXPECT_EQ(notice.crime, 255);
  EXPECT_EQ(notice.flag, 0);
  EXPECT_TRUE(notice.goods.empty() && !notice.amount && !notice.person && !notice.place_name && !notice.detail);
  // The notice is the only answer: no sale and no spoken line go with it, and the one ring the
  // fence left stays in the bag.
  EXPECT_EQ(shop_events(town), 1u);
  EXPECT_EQ(town.shops(), before);
  EXPECT_EQ(town.gear(p).bag[0].count, 1u);
  // A letter, an empty slot and a slot past the bag: nothing.
  for (const std::uint8_t slot : {1, 5, 200}) {
    town.act(p, ShopAction::Sell, slot);
    town.run();
    EXPECT_EQ(shop_events(town), 0u) << "slot " << int{slot};
  }
}

// Three rings bring 375 coins. Added in 32 bits, the purse would wrap round to 274 and the
// dealings to 369; both must stop at 2^32 − 1 instead. The event still names the full 375,
// although the purse had room for just 100 more.
TEST(Selling, CoinsAndDealingsHoldAtTheMostAU32CarriesInsteadOfWrapping) {
  ShopTown town;
  const std::uint32_t p = town.add_player(kMostCoins - 100);
  town.visit(p, ShopTown::kStore);
  town.shops().dealt[{p, ShopTown::kStore}] = kMostCoins - 5;
  town.gear(p).bag[0] = {.state = StackState::Loose, .count = 3, .kind = kRingVigour};
  town.act(p, ShopAction::Sell, 0, 1);
  town.run();
  EXPECT_EQ(town.w.sent<ShopSold>(), (std::vector<ShopSold>{{.player = p, .count = 3, .coins = 375, .kind = kRingVigour}}));
  EXPECT_EQ(town.gear(p).gold, kMostCoins);
  EXPECT_EQ(town.shops().dealt.at({p, ShopTown::kStore}), kMostCoins);
}

// ---- The inn ----

// The hour of the clock's phase.
double hour_now(ShopTown& town) { return day_hour(town.w.world.resource<SimClock>().day_phase); }

TEST(InnRoom, ALonePlayerSleepsAtOnceUntilMorningOrEightHoursOn) {
  struct Case {
    double hour;
    double woke;
  };
  // Sleep begun in the evening or at night ends at 6.2, written as 30.2 when that is past
  // midnight; sleep begun by day lasts eight hours, as 12 to 20. The rows at 6 and 18 hold the
  // edges: 6 still counts as day and gives 14, while 18 already counts as night.
  const Case cases[] = {{22.0, 30.2}, {12.0, 20.0}, {5.0, 6.2}, {27.5, 30.2}, {6.0, 14.0}, {18.0, 30.2}};
  for (const Case& c : cases) {
    ShopTown town;
    const std::uint32_t p = town.add_player(20);
    town.w.get<components::Health>(p)->current = 30.0;
    town.w.get<fighting::Vitals>(p)->mana = 40.0;
    town.visit(p, ShopTown::kCityInn, true);  // let in after hours: the inn's hours are 9 to 23.4
    town.set_hour(c.hour);
    // Any count other than 0 shows whether the night moves it. Passing the night shifts the phase
    // of the day alone; lodgings are measured in ticks, so a jump in the count would end them
    // early.
    town.w.world.resource_mut<SimClock>().ticks = 500;
    town.act(p, ShopAction::Room);
    town.run();
    EXPECT_EQ(town.w.sent<InnNight>(),
              (std::vector<InnNight>{{.sleepers = {p}, .player = p, .count = 0, .inn_place = 0, .inn_spot = 4}}))
        << c.hour;
    // Brings the expected hour back into the clock's range below 28, so 30.2 is compared as 6.2.
    const double woke = c.woke >= 28.0 ? c.woke - 24.0 : c.woke;
    EXPECT_NEAR(hour_now(town), woke, 1e-9) << c.hour;
    EXPECT_EQ(town.w.world.resource<SimClock>().ticks, 500u) << "the tick count stays";
    EXPECT_EQ(town.w.get<components::Health>(p)->current, 100.0);
    EXPECT_EQ(town.w.get<fighting::Vitals>(p)->mana, 100.0);
    // The full 12 coins and no more: the after-hours surcharge is for goods, and `room_price`
    // takes no such flag.
    EXPECT_EQ(town.gear(p).gold, 8u) << "a city room costs 12";
    EXPECT_FALSE(town.shops().visits.at(p).open) << "a room ends the visit";
    EXPECT_TRUE(town.shops().lodgers.empty());
    EXPECT_TRUE(town.shops().dealt.empty()) << "a room is not goods dealt";
  }
}

TEST(InnRoom, TheNightPassesOnlyWhenEveryAblePlayerLodges) {
  ShopTown town;
  const std::uint32_t p = town.add_player(50);
  const std::uint32_t q = town.add_player(50);
  const std::uint32_t down = town.add_player(50, fighting::Combat{.state = 11});
  town.set_hour(21.0);
  const double phase = town.w.world.resource<SimClock>().day_phase;
  town.visit(q, ShopTown::kTownInn);
  town.act(q, ShopAction::Room);
  town.run();
  // The count is of able players still without a lodging: p is one, the downed player is left out.
  // With anyone counted the list of sleepers stays empty and the clock stands still.
  EXPECT_EQ(town.w.sent<InnNight>(),
            (std::vector<InnNight>{{.sleepers = {}, .player = q, .count = 1, .inn_place = 1, .inn_spot = 1}}));
  EXPECT_EQ(town.w.world.resource<SimClock>().day_phase, phase) << "no night yet";
  EXPECT_EQ(town.gear(q).gold, 42u) << "a town room costs 8";
  // A day of 1440 s has hours of 60 s, so three hours are 180 s, and at 30 ticks a second that is
  // 5400 ticks from tick 0.
  EXPECT_EQ(town.shops().lodgers.at(q), 5400u) << "three hours of a 1440 s day";
  EXPECT_FALSE(town.shops().visits.at(q).open);
  // Within the three hours the second player rents: both sleep, the downed one neither blocks nor heals.
  town.w.get<components::Health>(down)->current = 1.0;
  // The last tick on which q's lodging still holds. The second room is at another inn in another
  // place, which makes no difference: lodgings are counted over the whole world.
  town.w.world.resource_mut<SimClock>().ticks = 5399;
  town.visit(p, ShopTown::kVillageInn);
  town.act(p, ShopAction::Room);
  town.run();
  EXPECT_EQ(town.w.sent<InnNight>(),
            (std::vector<InnNight>{{.sleepers = {p, q}, .player = p, .count = 0, .inn_place = 2, .inn_spot = 1}}));
  EXPECT_EQ(town.gear(p).gold, 44u) << "a village room costs 6";
  EXPECT_NEAR(hour_now(town), 6.2, 1e-9);
  EXPECT_EQ(town.w.get<components::Health>(down)->current, 1.0);
  EXPECT_TRUE(town.shops().lodgers.empty());
}

TEST(InnRoom, ALodgingRunsOutAfterThreeHours) {
  ShopTown town;
  const std::uint32_t p = town.add_player(50);
  const std::uint32_t q = town.add_player(50);
  town.set_hour(21.0);
  town.visit(p, ShopTown::kCityInn);
  town.act(p, ShopAction::Room);
  town.run();
  // The end tick itself is already outside the lodging, so p counts as up again and q's room
  // brings no night.
  town.w.world.resource_mut<SimClock>().ticks = 5400;  // p's lodging ends now
  town.visit(q, ShopTown::kCityInn);
  town.act(q, ShopAction::Room);
  town.run();
  EXPECT_EQ(town.w.sent<InnNight>(),
            (std::vector<InnNight>{{.sleepers = {}, .player = q, .count = 1, .inn_place = 0, .inn_spot = 4}}));
  // Renting again renews the lodging and the night passes.
  town.visit(p, ShopTown::kCityInn);
  // q's lodging now runs from tick 5400 and still holds, so p's new room completes the set, and
  // the sleepers are listed by id and not by who rented first.
  town.act(p, ShopAction::Room);
  town.run();
  EXPECT_EQ(town.w.sent<InnNight>().at(0).sleepers, (std::vector<std::uint32_t>{p, q}));
}

TEST(InnRoom, ARoomLetsThePlayerAtTheStashUntilItsThreeHoursAreOver) {
  ShopTown town;
  // The second player is there to stay up, which keeps the night from passing and leaves the room
  // to run its full time.
  const std::uint32_t p = town.add_player(50);
  const std::uint32_t q = town.add_player(50);
  town.set_hour(12.0);
  town.visit(q, ShopTown::kStore);
  town.act(q, ShopAction::Room);  // no room at a store
  town.visit(p, ShopTown::kCityInn);
  town.act(p, ShopAction::Room);
  town.run();
  // p's night did not pass (q is up), yet p has the room.
  ASSERT_NE(town.w.get<belongings::AtInn>(p), nullptr);
  EXPECT_EQ(town.w.get<belongings::AtInn>(p)->until, 5400u);
  EXPECT_EQ(town.w.get<belongings::AtInn>(q), nullptr);
  town.w.world.resource_mut<SimClock>().ticks = 5399;
  town.run();
  EXPECT_NE(town.w.get<belongings::AtInn>(p), nullptr);
  town.w.world.resource_mut<SimClock>().ticks = 5400;
  // Taking the room back needs no shop action: p's visit closed with the renting, and the run at
  // the end tick removes the component all the same.
  town.run();
  EXPECT_EQ(town.w.get<belongings::AtInn>(p), nullptr);
}

TEST(InnRoom, ALonePlayerKeepsTheRoomAfterTheNightPasses) {
  ShopTown town;
  const std::uint32_t p = town.add_player(50);
  town.set_hour(22.0);
  town.visit(p, ShopTown::kCityInn);
  town.act(p, ShopAction::Room);
  town.run();
  ASSERT_EQ(town.w.sent<InnNight>().at(0).sleepers, std::vector<std::uint32_t>{p});
  // The night clears the lodging record, but the `AtInn` component is a separate thing with its
  // own end tick and outlives it. Removing both together would shut the player out of the stash on
  // waking.
  EXPECT_TRUE(town.shops().lodgers.empty());
  ASSERT_NE(town.w.get<belongings::AtInn>(p), nullptr);
  EXPECT_EQ(town.w.get<belongings::AtInn>(p)->until, 5400u);
}

TEST(InnRoom, RoomsCostMoreForTheDislikedAndOnlyInnsLetThem) {
  ShopTown town;
  const std::uint32_t p = town.add_player(15);
  // The city room becomes 12 × 1.31 = 15.72, rounded up to 16, one more than the 15 coins in the
  // purse. The refusal leaves the visit open, so the player can go on dealing there.
  town.people().standing[{0, p}] = -10.4;  // factor 1.31
  town.visit(p, ShopTown::kCityInn);
  town.act(p, ShopAction::Room);
  town.run();
  EXPECT_EQ(town.w.sent<ShopTooDear>(), (std::vector<ShopTooDear>{{.player = p, .price = 16, .kind = 0}}));
  EXPECT_TRUE(town.shops().lodgers.empty());
  EXPECT_TRUE(town.shops().visits.at(p).open);
  EXPECT_EQ(room_price(town.tables(), 0, 1.0), 12u);
  EXPECT_EQ(room_price(town.tables(), 1, 1.0), 8u);
  // 2.19 is the highest factor there is: 1.75 × 1.25 = 2.1875 to hundredths. 6 × 2.19 = 13.14 goes
  // up to 14.
  EXPECT_EQ(room_price(town.tables(), 2, 2.19), 14u);
  town.visit(p, ShopTown::kSmithy);
  town.act(p, ShopAction::Room);
  town.run();
  EXPECT_EQ(shop_events(town), 0u);
  EXPECT_EQ(town.gear(p).gold, 15u);
}

// An open visit without an action must not create a stock record or roll anything into `Shops`;
// the stock is worked out when needed and stored by dealing.
TEST(ShopSystem, AQuietTickChangesNothing) {
  ShopTown town;
  const std::uint32_t p = town.add_player(15);
  town.visit(p, ShopTown::kSmithy);
  const Shops before = town.shops();
  for (int i = 0; i < 3; ++i) town.run();
  EXPECT_EQ(town.shops(), before);
  EXPECT_EQ(shop_events(town), 0u);
}

// Two players through a day of shopping: buying, selling, haggling to a deal and a night at the inn.
std::vector<std::vector<std::uint8_t>> scripted_day() {
  struct Press {
    int player;  // 0 or 1
    ShopAction action;
    std::uint8_t p1 = 0;
    std::uint8_t p2 = 0;
    std::uint32_t site = 0;  // a new visit first, when not 0
  };
  // Player 0 starts a haggle, asks a little, pushes hard, takes the offer and then buys, while
  // player 1 buys, sells a stack of tools and haggles without a start step. The first room leaves
  // player 1 up; the second lets the night pass, and the last press sells after it.
  const Press script[] = {
      {0, ShopAction::Haggle, 0, 0, ShopTown::kSmithy}, {1, ShopAction::Buy, kSword1, 0, ShopTown::kSmithy},
      {0, ShopAction::Haggle, 1},                       {0, ShopAction::Haggle, 2},
      {0, ShopAction::Haggle, 3},                       {0, ShopAction::Buy, kSword1},
      {1, ShopAction::Sell, 0, 1},                      {1, ShopAction::Haggle, 2},
      {0, ShopAction::Leave},                           {0, ShopAction::Room, 0, 0, ShopTown::kCityInn},
      {1, ShopAction::Room, 0, 0, ShopTown::kCityInn},  {0, ShopAction::Sell, 0, 0, ShopTown::kStore},
  };
  ShopTown town;
  // A braced list is evaluated from left to right, so the ids are given out in the same order in
  // every run.
  const std::uint32_t ids[] = {town.add_player(300), town.add_player(300)};
  town.gear(ids[1]).bag[0] = {.state = StackState::Loose, .count = 3, .kind = kTools};
  town.stock(ShopTown::kSmithy, {{kSword1, 4}, {kTools, 2}});
  std::vector<std::vector<std::uint8_t>> bytes;
  for (const Press& press : script) {
    if (press.site != 0) town.visit(ids[press.player], press.site);
    town.act(ids[press.player], press.action, press.p1, press.p2);
    town.run();
    // Moves time on after each press, so that the records are written at differing ticks.
    town.w.world.resource_mut<SimClock>().ticks += 1;
    bytes.push_back(ov_sim::testing::resource_bytes(town.w.world));
  }
  return bytes;
}

TEST(ShopSystem, AScriptedDayGivesTheSameWorldBytesEveryTick) {
  const auto first = scripted_day();
  const auto second = scripted_day();
  ASSERT_EQ(first.size(), second.size());
  // Compared press by press rather than as one block, so the first failing index tells which
  // action brought in the difference, such as an unordered walk or a value left unset.
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "after press " << i;
  // Guards the comparison itself: a byte dump that never changed would pass the loop above without
  // proving anything.
  EXPECT_NE(first.front(), first.back());
}

}  // namespace
}  // namespace ov_sim::systems::trade::shop
