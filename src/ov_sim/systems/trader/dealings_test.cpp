/*
 * Runs the dealings system on small worlds built afresh for each test or table row. A test adds
 * players with a given purse, writes a Buy or Sell into their input, runs one tick and then
 * compares the events raised and the gear left behind. Silent refusals are told from answered ones
 * by the number of events, which is why the log is emptied before each run. The expected sums
 * depend on the item values: a sword of 60, a bow of 150 and a health potion of 20 recur
 * throughout.
 */
#include "ov_sim/systems/trader/dealings.hpp"

#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ov_sim::systems::trader {
namespace {

namespace rules = ov_rules::items;
using items::Command;
using rules::ItemStack;
using rules::StackState;

// The largest sum a purse can hold, used to place a sale exactly on either side of the limit.
constexpr std::uint32_t kMostCoins = std::numeric_limits<std::uint32_t>::max();

// An open trader at the origin selling two swords, with the law and the people empty and no realm.
struct TraderWorld : testing::ActsWorld {
  TraderWorld() {
    // Ware 0 is the sword and ware 1 the bow. The stall's position is left at its default, so a
    // player's x and z also give the offset from it. With no realm in place, the list price
    // applies.
    world.insert_resource(Trader{TraderRecord{.wares = {rules::kSword1, rules::kBow2}, .stock = 1, .open = true}});
    world.insert_resource(law::Law{});
    world.insert_resource(people::People{});
  }

  // Inserts new gear holding only the coins, so the player starts with an empty pack, no quick
  // item and nothing bought.
  std::uint32_t trader_player(double x, double z, std::uint32_t coins) {
    const std::uint32_t id = add_player(x, z);
    fighting::Gear gear;
    gear.gold = coins;
    world.insert(entity(id), gear);
    return id;
  }
  fighting::Gear& gear(std::uint32_t id) { return *get<fighting::Gear>(id); }
  TraderRecord& stall() { return *world.resource_mut<Trader>().trader; }

  void buy_staple(std::uint32_t id, std::uint8_t staple) {
    resources::PlayerInput& in = input(id);
    in.command = static_cast<std::uint8_t>(Command::Buy);
    // A nonzero p1 selects the staples, so p3 and p4 do not matter for this request.
    in.p1 = 1;
    in.p2 = staple;
  }
  // Leaves p1 untouched. It must be 0 for the ware to be read, since the system looks at the
  // staples first.
  void buy_ware(std::uint32_t id, std::uint8_t ware) {
    resources::PlayerInput& in = input(id);
    in.command = static_cast<std::uint8_t>(Command::Buy);
    in.p3 = 1;
    in.p4 = ware;
  }
  void sell(std::uint32_t id, std::uint8_t slot, bool whole) {
    resources::PlayerInput& in = input(id);
    in.command = static_cast<std::uint8_t>(Command::Sell);
    in.p1 = slot;
    // Bit 0 of p2 asks for the whole stack.
    in.p2 = whole ? 1 : 0;
  }
  void tick() {
    // Clearing first means that `sent` and `events_raised` cover this tick alone, which the tests
    // with several purchases depend on.
    clear_events();
    run<&trader_dealings>();
  }
  std::size_t events_raised() { return world.resource<events::Events>().log.size(); }
};

TEST(TraderDealings, AClosedTraderAnswersEveryCommandWithAwayWherever) {
  TraderWorld w;
  w.stall().open = false;
  const std::uint32_t near = w.trader_player(1.0, 0.0, 100);
  const std::uint32_t far = w.trader_player(500.0, 0.0, 100);
  w.gear(far).bag[0] = ItemStack{StackState::Loose, 0, 1, rules::kBread};
  w.buy_staple(near, 0);
  w.sell(far, 0, false);
  w.tick();
  // The far player, 500 m away and selling, gets the same reply as the near one who buys. The
  // expected order is ascending id, the order in which the players were added.
  EXPECT_EQ(w.sent<TraderAway>(), (std::vector<TraderAway>{{near}, {far}}));
  EXPECT_EQ(w.gear(near).gold, 100u);
  EXPECT_EQ(w.gear(far).bag[0].count, 1u);
}

TEST(TraderDealings, TradesWithinThreeMetresOfTheStallAndIgnoresFartherSilently) {
  struct Case {
    double x;
    bool trades;
  };
  // The limit itself still trades. Staple 3 costs 10, so the purse falls from 100 to 90 at 3.0 m
  // and stays at 100 at 3.01 m.
  for (const Case c : {Case{3.0, true}, Case{3.01, false}}) {
    TraderWorld w;
    const std::uint32_t p = w.trader_player(c.x, 0.0, 100);
    w.buy_staple(p, 3);
    w.tick();
    EXPECT_EQ(w.events_raised(), c.trades ? 1u : 0u) << c.x;
    EXPECT_EQ(w.gear(p).gold, c.trades ? 90u : 100u) << c.x;
  }
}

TEST(TraderDealings, RidersAndTheDownedGetNothingAtAnOpenTrader) {
  TraderWorld w;
  const std::uint32_t rider = w.trader_player(1.0, 0.0, 100);
  // Any nonzero horse counts as riding; the number itself has no further role here.
  w.get<riding::Rider>(rider)->horse = 9;
  const std::uint32_t downed = w.trader_player(0.0, 1.0, 100);
  w.get<fighting::Combat>(downed)->state = fighting::kCombatDown;
  w.buy_staple(rider, 0);
  w.buy_staple(downed, 0);
  w.tick();
  // No event at all, not even `TraderAway`, because the stall is open.
  EXPECT_EQ(w.events_raised(), 0u);
}

TEST(TraderDealings, ExactCoinsBuyAndOneShortIsTooPoor) {
  TraderWorld w;
  // The tonic costs 15, so these two purses lie exactly at the price and one coin below it. The
  // second must come out with purse and pack untouched.
  const std::uint32_t exact = w.trader_player(1.0, 0.0, 15);
  const std::uint32_t short_one = w.trader_player(-1.0, 0.0, 14);
  w.buy_staple(exact, 2);
  w.buy_staple(short_one, 2);
  w.tick();
  EXPECT_EQ(w.gear(exact).gold, 0u);
  EXPECT_EQ(w.gear(exact).bag[0], (ItemStack{StackState::Loose, 0, 1, rules::kTonic}));
  EXPECT_EQ(w.sent<BoughtFromTrader>(), (std::vector<BoughtFromTrader>{{exact, 15, rules::kTonic}}));
  EXPECT_EQ(w.sent<TooPoorToBuy>(), (std::vector<TooPoorToBuy>{{short_one, 15, rules::kTonic}}));
  EXPECT_EQ(w.gear(short_one).gold, 14u);
  EXPECT_TRUE(w.gear(short_one).bag[0].is_empty());
}

// The list price of 20 is the floor, so being liked brings no discount. A people's standing of -10
// and a town's of -10 both give 26, and in the mixed row -2 and -10 the lower one decides. Being
// wanted adds to the price by itself and on top of dislike.
TEST(TraderDealings, DislikeAndBeingWantedRaiseThePriceOfAHealthPotion) {
  struct Case {
    const char* name;
    double people_standing;
    double town_standing;
    double wanted_here;
    std::uint32_t price;
  };
  const Case cases[] = {
      {"neutral", 0.0, 0.0, 0.0, 20},
      {"liked pays the list price", 5.0, 3.0, 0.0, 20},
      {"people dislike at -10", -10.0, 0.0, 0.0, 26},
      {"the town's dislike counts when lower", -2.0, -10.0, 0.0, 26},
      {"hated and wanted", -40.0, -25.0, 10.0, 44},
      {"wanted alone", 0.0, 0.0, 12.0, 25},
  };
  for (const Case& c : cases) {
    TraderWorld w;
    ov_realm::sample::RealmBuilder realm;
    // The place covers the player at x = 1; without a town there, every row would pay the list
    // price.
    realm.add_place({.kind = realm.text("village"), .centre = {0, 0}, .radius = 100});
    w.set_realm(realm);
    const std::uint32_t p = w.trader_player(1.0, 0.0, 100);
    law::Law& law = w.world.resource_mut<law::Law>();
    // Maps place 0 to town 4, which is why the player's town standing is written at index 4.
    law.town_of_place = {4};
    law.records[p].standing[4] = c.town_standing;
    // Written only for the wanted rows, so the others run without a wanted entry rather than with
    // one of zero.
    if (c.wanted_here > 0.0) law.records[p].wanted[0] = c.wanted_here;
    w.world.resource_mut<people::People>().standing[{0, p}] = c.people_standing;
    w.buy_staple(p, 0);
    w.tick();
    EXPECT_EQ(w.sent<BoughtFromTrader>(), (std::vector<BoughtFromTrader>{{p, c.price, rules::kHealthPotion}}))
        << c.name;
    EXPECT_EQ(w.gear(p).gold, 100u - c.price) << c.name;
  }
}

TEST(TraderDealings, EachWareSellsOncePerVisitAndAgainAfterTheNext) {
  TraderWorld w;
  const std::uint32_t p = w.trader_player(1.0, 0.0, 1000);
  w.buy_ware(p, 0);
  w.tick();
  // The first ware purchase also stamps the visit number, here from the stall's 1.
  EXPECT_EQ(w.gear(p).bought, (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(w.gear(p).visit, 1u);
  w.buy_ware(p, 1);
  w.tick();
  EXPECT_EQ(w.gear(p).bought, (std::vector<std::uint8_t>{0, 1}));
  w.buy_ware(p, 0);
  w.tick();
  EXPECT_EQ(w.events_raised(), 0u) << "the same ware twice in one visit";
  // Only the first two purchases were charged: 60 for the sword and 150 for the bow leave 790.
  EXPECT_EQ(w.gear(p).gold, 1000u - 60u - 150u);

  // A changed stock number is all that starts a new visit; the player's own list is not cleared
  // beforehand.
  w.stall().stock = 2;
  w.buy_ware(p, 1);
  w.tick();
  EXPECT_EQ(w.sent<BoughtFromTrader>(), (std::vector<BoughtFromTrader>{{p, 150, rules::kBow2}}));
  // The old {0, 1} is replaced, not extended, so the sword would be on sale to this player again.
  EXPECT_EQ(w.gear(p).bought, (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(w.gear(p).visit, 2u);

  w.buy_ware(p, 2);  // past the wares
  w.tick();
  EXPECT_EQ(w.events_raised(), 0u);
}

// A sword worth 60 brings 30, or 15 when its stack is bound, and a potion worth 20 brings 10 or 5.
// The unit price is multiplied by the count, so three breads at 2 make 6. The loose gold row shows
// that a sale worth 0 coins still goes through and raises its event.
TEST(TraderDealings, SalesPayHalfTheValueAndAQuarterForStolenGoods) {
  struct Case {
    const char* name;
    ItemStack stack;
    bool whole;
    std::uint32_t count;
    std::uint32_t coins;
  };
  const Case cases[] = {
      {"sword1", {StackState::Loose, 0, 1, rules::kSword1}, false, 1, 30},
      {"stolen sword1", {StackState::Bound, 7, 1, rules::kSword1}, false, 1, 15},
      {"three bread whole", {StackState::Loose, 0, 3, rules::kBread}, true, 3, 6},
      {"one of three bread", {StackState::Loose, 0, 3, rules::kBread}, false, 1, 2},
      {"health potion", {StackState::Loose, 0, 1, rules::kHealthPotion}, false, 1, 10},
      {"stolen health potion", {StackState::Bound, 7, 1, rules::kHealthPotion}, false, 1, 5},
      {"gold", {StackState::Loose, 0, 1, rules::kGold}, false, 1, 0},
      {"stolen gold", {StackState::Bound, 7, 1, rules::kGold}, false, 1, 1},
  };
  for (const Case& c : cases) {
    TraderWorld w;
    const std::uint32_t p = w.trader_player(1.0, 0.0, 0);
    w.gear(p).bag[2] = c.stack;
    w.sell(p, 2, c.whole);
    w.tick();
    EXPECT_EQ(w.sent<SoldToTrader>(), (std::vector<SoldToTrader>{{p, c.count, c.coins, c.stack.kind}})) << c.name;
    EXPECT_EQ(w.gear(p).gold, c.coins) << c.name;
    // An emptied slot counts as 0 remaining, so whole and partial sales share one check: 3 - 3 = 0
    // and 3 - 1 = 2.
    EXPECT_EQ(w.gear(p).bag[2].is_empty() ? 0u : w.gear(p).bag[2].count, c.stack.count - c.count) << c.name;
  }
}

TEST(TraderDealings, ASaleThatWouldOverflowTheCoinsIsRefusedWhole) {
  struct Case {
    std::uint32_t coins;
    bool sold;
  };
  // The sword brings 30. From 30 below the limit the purse lands exactly on it and the sale
  // stands; from 29 below it would pass it by one, so the sword stays in the pack and no event is
  // raised.
  for (const Case c : {Case{kMostCoins - 30, true}, Case{kMostCoins - 29, false}}) {
    TraderWorld w;
    const std::uint32_t p = w.trader_player(1.0, 0.0, c.coins);
    w.gear(p).bag[0] = ItemStack{StackState::Loose, 0, 1, rules::kSword1};
    w.sell(p, 0, true);
    w.tick();
    EXPECT_EQ(w.gear(p).gold, c.sold ? kMostCoins : c.coins);
    EXPECT_EQ(w.gear(p).bag[0].is_empty(), c.sold);
    EXPECT_EQ(w.events_raised(), c.sold ? 1u : 0u);
  }
}

TEST(TraderDealings, SellingFromAnEmptyOrMissingSlotDoesNothing) {
  TraderWorld w;
  const std::uint32_t p = w.trader_player(1.0, 0.0, 0);
  // The pack is empty, so each slot is refused either for holding nothing or for lying past the
  // end, and both are silent.
  for (const std::uint8_t slot : {std::uint8_t{0}, std::uint8_t{12}, std::uint8_t{200}}) {
    w.sell(p, slot, true);
    w.tick();
    EXPECT_EQ(w.events_raised(), 0u) << int{slot};
  }
}

TEST(TraderDealings, AFullStackSpillsIntoTheFirstEmptySlotAndAFullPackRefuses) {
  TraderWorld w;
  const std::uint32_t p = w.trader_player(1.0, 0.0, 100);
  fighting::Gear& gear = w.gear(p);
  // Swords fill the pack so that only the slots set below can matter.
  for (ItemStack& s : gear.bag) s = ItemStack{StackState::Loose, 0, 1, rules::kSword1};
  // Five is a full stack of health potions, so the new one cannot join it and goes to slot 4, the
  // earlier of the two empty slots.
  gear.bag[1] = ItemStack{StackState::Loose, 0, 5, rules::kHealthPotion};
  gear.bag[4] = ItemStack::empty();
  gear.bag[7] = ItemStack::empty();
  gear.quick_item = 1;
  w.buy_staple(p, 0);
  w.tick();
  EXPECT_EQ(w.gear(p).bag[4], (ItemStack{StackState::Loose, 0, 1, rules::kHealthPotion}));
  // The quick slot stays on the first stack, although the potion went elsewhere.
  EXPECT_EQ(w.gear(p).quick_item, 1);

  // Now no slot is empty and both potion stacks are full, which leaves the next potion no place.
  w.gear(p).bag[7] = ItemStack{StackState::Loose, 0, 1, rules::kSword1};
  w.gear(p).bag[4].count = 5;
  w.buy_staple(p, 0);
  w.tick();
  EXPECT_EQ(w.sent<items::PackFull>(), (std::vector<items::PackFull>{{p}}));
  // One potion at 20 was paid for; the refused second one cost nothing.
  EXPECT_EQ(w.gear(p).gold, 80u);
}

TEST(TraderDealings, TheFirstUsableItemBoughtBecomesTheQuickSlot) {
  TraderWorld w;
  const std::uint32_t p = w.trader_player(1.0, 0.0, 1000);
  // Bread put into the pack directly does not claim the quick slot; only a purchase does.
  w.gear(p).bag[0] = ItemStack{StackState::Loose, 0, 1, rules::kBread};
  w.buy_ware(p, 0);  // a sword is not usable
  w.tick();
  EXPECT_FALSE(w.gear(p).quick_item.has_value());
  w.buy_staple(p, 1);
  w.tick();
  // Bread holds slot 0 and the sword went into slot 1, so the potion lands in slot 2, and that
  // index becomes the quick item.
  EXPECT_EQ(w.gear(p).bag[2].kind, rules::kManaPotion);
  EXPECT_EQ(w.gear(p).quick_item, 2);
}

TEST(TraderDealings, NothingHappensWithoutATrader) {
  TraderWorld w;
  // Empties the optional inside the resource while the resource stays. Unlike a closed stall, an
  // absent trader gives no `TraderAway`.
  w.world.resource_mut<Trader>().trader.reset();
  const std::uint32_t p = w.trader_player(1.0, 0.0, 100);
  w.buy_staple(p, 0);
  w.tick();
  EXPECT_EQ(w.events_raised(), 0u);
}

}  // namespace
}  // namespace ov_sim::systems::trader
