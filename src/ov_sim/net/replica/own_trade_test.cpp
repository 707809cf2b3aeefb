// Section 22, the player's own trade: its body read back as written, the faults of a hostile body, the talk it
// writes into the replica's trade, and a snapshot without it keeping the baseline's talk and shop until one
// says the player trades no more.
#include "ov_sim/net/replica/own_trade.hpp"

#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/view/shop_view.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::net::replica {
namespace own_trade_cases {

namespace codec = ov_net::codec;
using codec::Bytes;

constexpr std::uint32_t kOwn = 7;

// A member at the merchant's stall, haggling: every field of the shop set apart from its default.
OwnTrade at_the_stall() {
  OwnTrade trade;
  trade.talking = true;
  trade.talk = {.person = 41, .through_door = false, .traded = true};
  trade.trading = true;
  view::ShopView& shop = trade.shop;
  shop.title = "The Stall";
  shop.keeper_name = "Maud";
  shop.town_name = "Holt";
  shop.goods = {{.count = 3, .price = 5, .kind = ov_rules::items::kBread},
                {.count = 0, .price = 120, .kind = ov_rules::items::kHealthPotion}};
  shop.offers = {view::offer_taken(7), view::kOfferRefused, view::kOfferStolenHere, view::kOfferEmpty};
  shop.haggle_lines = std::vector<std::string>{"Business is slow.", "You look honest."};
  shop.haggle_word = "I could do a little better.";
  shop.haggle_at = 0.04;
  shop.haggle_mark = 0.1;
  shop.haggle_agreed = 0.0;
  shop.haggle_step_small = 0.08;
  shop.haggle_step_big = 0.14;
  shop.haggle_mood = 2;
  shop.haggle_state = 1;
  shop.beds = 1;
  shop.bed_price = 12;
  shop.price_factor = 1.25;
  shop.shop = 4096 * 3 + 3;
  shop.keeper = 41;
  shop.others_at_counter = -1;
  shop.served = true;
  shop.fence = true;
  shop.strongbox = true;
  shop.kind = 1;
  return trade;
}

OwnTrade read_back(const Bytes& body) {
  OwnTrade out;
  codec::Cursor c(body);
  const codec::Decoded<void> read = read_own_trade(c, out);
  EXPECT_TRUE(read) << static_cast<int>(read.error());
  EXPECT_TRUE(c.empty());
  return out;
}

TEST(OwnTrade, ABodyReadsBackAsItWasWritten) {
  const OwnTrade trade = at_the_stall();
  Bytes body;
  write_own_trade(body, trade);
  const OwnTrade back = read_back(body);
  EXPECT_TRUE(back.talking);
  EXPECT_EQ(back.talk, trade.talk);
  EXPECT_TRUE(back.trading);
  EXPECT_EQ(back.shop, trade.shop);

  // A talk through a door without a shop, and nothing at all: one byte.
  OwnTrade knock;
  knock.talking = true;
  knock.talk = {.person = 3, .through_door = true, .traded = false};
  body.clear();
  write_own_trade(body, knock);
  const OwnTrade door = read_back(body);
  EXPECT_EQ(door.talk, knock.talk);
  EXPECT_FALSE(door.trading);
  body.clear();
  write_own_trade(body, OwnTrade{});
  EXPECT_EQ(body, Bytes{0});
}

TEST(OwnTrade, AHostileBodyIsRefusedWithItsFault) {
  const auto written = [](auto change) {
    OwnTrade trade = at_the_stall();
    change(trade);
    Bytes body;
    write_own_trade(body, trade);
    return body;
  };
  Bytes whole;
  write_own_trade(whole, at_the_stall());
  // The goods' count sits after the flags, the talk and the three texts.
  const std::size_t goods_at = 1 + 1 + 1 + (1 + 9) + (1 + 4) + (1 + 4);
  ASSERT_EQ(whole[goods_at], 2u);
  Bytes many_goods = whole;
  many_goods[goods_at] = 66;  // as many as there are kinds, more than the bytes left hold
  Bytes past_kinds = whole;
  past_kinds[goods_at] = 67;
  Bytes unknown_kind = whole;
  unknown_kind[goods_at + 1] = static_cast<std::uint8_t>(ov_rules::items::kItemKindCount);
  struct Case {
    const char* what;
    Bytes body;
    codec::DecodeError error;
  };
  const Case cases[] = {
      {"a flag past the talk and the shop", {4}, codec::DecodeError::BadValue},
      {"a talk's byte past its two flags", {1, 3, 4}, codec::DecodeError::BadValue},
      {"a talk cut short", {1, 3}, codec::DecodeError::Truncated},
      {"more goods than the bytes left", many_goods, codec::DecodeError::Truncated},
      {"more goods than there are kinds", past_kinds, codec::DecodeError::TooLong},
      {"a good of no kind", unknown_kind, codec::DecodeError::BadValue},
      {"a fraction that is not a number",
       written([](OwnTrade& t) { t.shop.haggle_at = std::numeric_limits<double>::quiet_NaN(); }),
       codec::DecodeError::BadValue},
      {"an endless price factor",
       written([](OwnTrade& t) { t.shop.price_factor = std::numeric_limits<double>::infinity(); }),
       codec::DecodeError::BadValue},
      {"a mood past the last word", written([](OwnTrade& t) { t.shop.haggle_mood = 4; }), codec::DecodeError::BadValue},
      {"a standing past the refusal", written([](OwnTrade& t) { t.shop.haggle_state = 5; }),
       codec::DecodeError::BadValue},
      {"a trade kind past the table", written([](OwnTrade& t) { t.shop.kind = 12; }), codec::DecodeError::BadValue},
      {"a shop cut short", Bytes(whole.begin(), whole.end() - 1), codec::DecodeError::Truncated},
  };
  for (const Case& c : cases) {
    OwnTrade out;
    codec::Cursor cursor(c.body);
    const codec::Decoded<void> read = read_own_trade(cursor, out);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error(), c.error) << c.what;
  }
}

// A replica world of player 7 on the plain.
struct TradeReplica : ::testing::Test {
  Simulation sim = build_schedule(OptionsRecord{.seed = 3, .options = {}}, kOwn);
  TradeReplica() { ground::insert_ground(sim.world, PlainWorld{}); }

  std::uint8_t apply(std::uint32_t tick, std::uint32_t base, const OwnTrade* trade) {
    Bytes bytes;
    if (trade != nullptr) {
      bytes.push_back(kSectionTrade);
      write_own_trade(bytes, *trade);
    }
    bytes.push_back(kSectionEnd);
    return apply_snapshot(sim, tick, base, 0, bytes);
  }
  const std::map<std::uint32_t, systems::trade::Talk>& talks() {
    return sim.world.resource<systems::trade::Trade>().talks;
  }
};

TEST_F(TradeReplica, TheTalkAndShopStayAsTheBaselineHadThemUntilASnapshotSaysTheyEnded) {
  const OwnTrade stall = at_the_stall();
  ASSERT_EQ(apply(5, 0, &stall), kApplied);
  ASSERT_EQ(talks().size(), 1u);
  EXPECT_EQ(talks().at(kOwn).person, 41u);
  EXPECT_FALSE(talks().at(kOwn).door.has_value());
  EXPECT_EQ(talks().at(kOwn).traded, 1u);
  EXPECT_EQ(view::shop_view_of(sim.world, kOwn), stall.shop);
  EXPECT_EQ(view::shop_view_of(sim.world, kOwn + 1), std::nullopt) << "another player's counter is not known";

  // Snapshots against tick 5 that leave the section out keep the talk and the shop.
  ASSERT_EQ(apply(6, 5, nullptr), kApplied);
  ASSERT_EQ(apply(7, 6, nullptr), kApplied);
  EXPECT_EQ(talks().size(), 1u);
  EXPECT_EQ(view::shop_view_of(sim.world, kOwn), stall.shop);
  // Against no base, an absent section is no trade.
  ASSERT_EQ(apply(8, 0, nullptr), kApplied);
  EXPECT_TRUE(talks().empty());
  EXPECT_EQ(view::shop_view_of(sim.world, kOwn), std::nullopt);

  // The talk through a door goes on after the shop closed; then it ends too.
  OwnTrade knock;
  knock.talking = true;
  knock.talk = {.person = 3, .through_door = true, .traded = false};
  ASSERT_EQ(apply(9, 7, &knock), kApplied);
  EXPECT_EQ(talks().at(kOwn).person, 3u);
  EXPECT_TRUE(talks().at(kOwn).door.has_value());
  EXPECT_EQ(view::shop_view_of(sim.world, kOwn), std::nullopt);
  const OwnTrade none;
  ASSERT_EQ(apply(10, 9, &none), kApplied);
  EXPECT_TRUE(talks().empty());
}

TEST_F(TradeReplica, AnUnchangedTalkLeavesTheTradeUntouched) {
  const OwnTrade stall = at_the_stall();
  const auto changed = [&] { return sim.world.resource_ticks<systems::trade::Trade>()->changed; };
  ASSERT_EQ(apply(5, 0, &stall), kApplied);
  const ov_ecs::Tick first = changed();
  sim.world.increment_change_tick();
  ASSERT_EQ(apply(6, 5, &stall), kApplied);
  EXPECT_EQ(changed(), first) << "the same talk again";
  OwnTrade walked = stall;
  walked.talk.traded = false;
  ASSERT_EQ(apply(7, 6, &walked), kApplied);
  EXPECT_NE(changed(), first) << "the talk changed";
}

}  // namespace own_trade_cases
}  // namespace ov_sim::net::replica
