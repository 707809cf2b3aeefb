// Plays the scripted trade day of `testing::TradeDay` through the whole tick and checks, act by act, what
// the talk, the shops, the notice boards and the posting upkeep said: a keeper greets and answers, trade opens,
// a haggle settles and lowers the price, tools are bought and sold, notices are taken, goods handed in, a
// posted camp cleared, a letter delivered, the postings paid, a knock at a barred shop answered through the
// door, a night slept at the inn and an untouched posting lapsing.
#include "ov_sim/testing/trade_day.hpp"

#include "ov_sim/systems/postings/events.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ov_sim::systems::trade::trade_day_script {
namespace {

namespace rules = ov_rules::items;
using ov_sim::testing::TradeDay;
using ov_sim::testing::TradeDayTick;
using postings::PostingEvent;
using postings::PostingEventKind;

// Keeps the order in which the lines were sent, since the tests below tell a talk's lines apart by
// index, such as the greeting at 0 and the trade window at 1. Lines meant for other players are
// dropped.
std::vector<TalkLine> lines_of(const TradeDayTick& t, std::uint32_t knight) {
  std::vector<TalkLine> out;
  for (const TalkLine& line : t.sent<TalkLine>()) {
    if (line.player == knight) out.push_back(line);
  }
  return out;
}

// Events carry their kind as a plain byte, so the enum is cast down for the comparison. An act in
// which nothing of the kind happened gives an empty list.
std::vector<PostingEvent> postings_of(const TradeDayTick& t, PostingEventKind kind) {
  std::vector<PostingEvent> out;
  for (const PostingEvent& e : t.sent<PostingEvent>()) {
    if (e.kind == static_cast<std::uint8_t>(kind)) out.push_back(e);
  }
  return out;
}

// Sorting makes the comparison independent of the order in which the postings were handled.
// Duplicates stay in, so a posting reported twice fails the equality checks instead of slipping
// through.
std::vector<std::uint32_t> ids_of(const std::vector<PostingEvent>& list) {
  std::vector<std::uint32_t> ids;
  for (const PostingEvent& e : list) ids.push_back(e.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Takes its list by value, so a braced list of posting ids can be passed and sorted in place; it
// is the expected side of the comparisons with `ids_of`.
std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The day is played once for the whole suite and each test then reads the recorded ticks and the
// final world. A test that changed the world through `s()` would leak that change into the ones
// run after it.
class TradeDayScript : public ::testing::Test {
 protected:
  // `release` hands ownership to the raw static pointer, which `TearDownTestSuite` must delete.
  static void SetUpTestSuite() { played_ = ov_sim::testing::play_trade_day().release(); }
  static void TearDownTestSuite() {
    delete played_;
    played_ = nullptr;
  }
  static TradeDay& s() { return *played_; }
  // The knight's coins before the first tick of act `name`.
  static std::uint32_t gold_before(std::string_view name) {
    // The purse before the first tick; it is the answer only when `name` labels the very first
    // tick.
    std::uint32_t gold = 500;
    for (const TradeDayTick& t : s().ticks) {
      // `gold` still holds the previous tick's purse here. Returning at the first match also means
      // that an act lasting several ticks is measured from before its start. A name that matches
      // no tick yields the purse at the end of the day.
      if (t.label == name) return gold;
      gold = t.gold;
    }
    return gold;
  }

 private:
  static TradeDay* played_;
};
TradeDay* TradeDayScript::played_ = nullptr;

TEST_F(TradeDayScript, AKeeperGreetsAnswersAndSaysGoodbye) {
  const std::uint32_t knight = s().knight;
  const std::vector<TalkLine> greeted = lines_of(s().act("greet keeper"), knight);
  // The size is asserted rather than expected, so a missing line ends the test before `greeted[0]`
  // reads past the end.
  ASSERT_EQ(greeted.size(), 1u) << "the press opens one talk";
  EXPECT_EQ(greeted[0].person, s().innkeeper);
  EXPECT_EQ(greeted[0].talk_mode, static_cast<std::uint8_t>(TalkMode::Opened));
  EXPECT_EQ(greeted[0].unseen, 0);
  EXPECT_FALSE(greeted[0].text.empty());
  EXPECT_NE(
      std::find(greeted[0].choices.begin(), greeted[0].choices.end(), static_cast<std::uint8_t>(TalkReply::Trade)),
      greeted[0].choices.end())
      << "the inn keeper at work offers trade";

  const std::vector<TalkLine> news = lines_of(s().act("ask news"), knight);
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].talk_mode, static_cast<std::uint8_t>(TalkMode::Answer));
  const std::vector<TalkLine> bye = lines_of(s().act("bye"), knight);
  ASSERT_EQ(bye.size(), 1u);
  EXPECT_EQ(bye[0].talk_mode, static_cast<std::uint8_t>(TalkMode::Ends));
  EXPECT_TRUE(bye[0].choices.empty());
}

TEST_F(TradeDayScript, TradeOpensAHaggleSettlesAndPotsAreBoughtAndSold) {
  const std::uint32_t knight = s().knight;
  const std::vector<TalkLine> opened = lines_of(s().act("open trade"), knight);
  // Opening trade gives two lines in this act, the talk's opening first and then the trade itself.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].talk_mode, static_cast<std::uint8_t>(TalkMode::Opened));
  EXPECT_EQ(opened[1].talk_mode, static_cast<std::uint8_t>(TalkMode::TradeOpened));
  EXPECT_EQ(opened[1].person, s().merchant);

  std::size_t haggle_lines = 0;
  for (const events::PersonCall& call : s().act("haggle").sent<events::PersonCall>()) {
    haggle_lines += call.speaker == s().merchant && call.body == knight && call.kind == 3 ? 1 : 0;
  }
  EXPECT_EQ(haggle_lines, 2u) << "the keeper answers the opening and the deal";
  // The world is the one left at the end of the played day, not a snapshot of the haggle act, so
  // the settled deal must still be on record after the later acts. It is found by the pair of
  // player and shop site.
  const auto& haggles = s().world().resource<shop::Shops>().haggles;
  const auto deal = haggles.find({knight, testing::trade_day::kStoreSite});
  ASSERT_NE(deal, haggles.end());
  EXPECT_EQ(deal->second.state.state, static_cast<std::uint8_t>(shop::HaggleStanding::Settled));
  EXPECT_GT(deal->second.state.settled, 0.0);

  const std::vector<shop::ShopBought> bought = s().act("buy").sent<shop::ShopBought>();
  ASSERT_EQ(bought.size(), 2u);
  const auto& tables = *s().world().resource<sites::TradeData>().tables;
  const double factor = s().buy_factor;
  // The two prices differ only in the discount argument, 0.0 against the settled one, so the
  // comparison isolates what the haggle did.
  const std::uint32_t list_price = shop::buy_price(tables, testing::trade_day::kTown, rules::kPots, false, 0.0, factor);
  const std::uint32_t haggled_price =
      shop::buy_price(tables, testing::trade_day::kTown, rules::kPots, false, deal->second.state.settled, factor);
  EXPECT_LE(haggled_price, list_price) << "pots are cheap: the discount may vanish in the rounding";
  // Both purchases must cost the haggled price, which shows that the deal is not used up by the
  // first pot.
  for (const shop::ShopBought& b : bought) {
    EXPECT_EQ(b.player, knight);
    EXPECT_EQ(b.kind, rules::kPots);
    EXPECT_EQ(b.price, haggled_price) << "the haggled discount";
  }
  // The act's gold is the purse after both purchases, so each price must have been taken exactly
  // once.
  EXPECT_EQ(s().act("buy").gold, gold_before("buy") - bought[0].price - bought[1].price);

  const std::vector<shop::ShopSold> sold = s().act("sell").sent<shop::ShopSold>();
  ASSERT_EQ(sold.size(), 1u);
  EXPECT_EQ(sold[0].kind, rules::kPots);
  EXPECT_EQ(sold[0].count, 1u);
  EXPECT_GT(sold[0].coins, 0u);
  EXPECT_LT(sold[0].coins, bought[0].price) << "a shop pays less than it asks";
  EXPECT_EQ(s().act("sell").gold, gold_before("sell") + sold[0].coins);
}

TEST_F(TradeDayScript, NoticesAreTakenAndTheGoodsHandedInArePaidAtOnce) {
  const std::uint32_t knight = s().knight;
  const testing::trade_day::DayChoice& c = s().choice;
  // The goods posting's count is optional; without one the expected number of purchases is 0.
  // These purchases supply what the delivery act hands in.
  EXPECT_EQ(s().act("buy goods").sent<shop::ShopBought>().size(), c.goods.count.value_or(0));

  const std::vector<PostingEvent> taken = postings_of(s().act("take"), PostingEventKind::Taken);
  // Exactly these four notices must be taken. Three are fulfilled in later acts and the fourth is
  // left alone so that it can lapse.
  EXPECT_EQ(ids_of(taken), sorted({c.camp.id, c.letter.id, c.goods.id, c.lapsing.id}));
  for (const PostingEvent& e : taken) {
    EXPECT_EQ(e.player, knight);
    EXPECT_EQ(e.town, "Konungsheim");
    EXPECT_FALSE(e.text.empty());
  }

  // Goods are reported done and paid within the same act, unlike the camp and the letter, whose
  // pay arrives in a later one.
  const TradeDayTick delivered = s().act("deliver goods");
  const std::vector<PostingEvent> done = postings_of(delivered, PostingEventKind::Done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].id, c.goods.id);
  const std::vector<PostingEvent> paid = postings_of(delivered, PostingEventKind::Paid);
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].id, c.goods.id);
  EXPECT_EQ(paid[0].amount, c.goods.pay);
  EXPECT_EQ(delivered.gold, gold_before("deliver goods") + c.goods.pay);
}

TEST_F(TradeDayScript, TheCampClearedAndTheLetterDeliveredArePaidAtTheBoard) {
  const testing::trade_day::DayChoice& c = s().choice;
  const TradeDayTick cleared = s().act("clear camp");
  const std::vector<foes::camps::CampCleared> camps = cleared.sent<foes::camps::CampCleared>();
  ASSERT_EQ(camps.size(), 1u);
  EXPECT_EQ(camps[0].camp, 0u);
  // Only the Done event is looked for here; the coins for the camp are checked with the letter's
  // in the act `paid`.
  const std::vector<PostingEvent> camp_done = postings_of(cleared, PostingEventKind::Done);
  ASSERT_EQ(camp_done.size(), 1u);
  EXPECT_EQ(camp_done[0].id, c.camp.id);

  const TradeDayTick letter = s().act("deliver letter");
  const std::vector<PostingEvent> letter_done = postings_of(letter, PostingEventKind::Done);
  ASSERT_EQ(letter_done.size(), 1u);
  EXPECT_EQ(letter_done[0].id, c.letter.id);
  EXPECT_EQ(letter_done[0].player, s().knight);

  const TradeDayTick paid = s().act("paid");
  const std::vector<PostingEvent> pay = postings_of(paid, PostingEventKind::Paid);
  // Both outstanding postings are paid in one act, so the purse must rise by the sum of the two.
  EXPECT_EQ(ids_of(pay), sorted({c.camp.id, c.letter.id}));
  EXPECT_EQ(paid.gold, gold_before("paid") + c.camp.pay + c.letter.pay);
}

TEST_F(TradeDayScript, AKnockAtTheBarredSmithyIsAnsweredAndTradedThroughAfterHours) {
  const std::uint32_t knight = s().knight;
  const TradeDayTick knocked = s().act("knock");
  const std::vector<events::DoorBarred> barred = knocked.sent<events::DoorBarred>();
  ASSERT_EQ(barred.size(), 1u);
  EXPECT_EQ(barred[0].locking, 1);
  EXPECT_EQ(barred[0].building, static_cast<std::uint32_t>(ov_rules::sample::kTownSmithy));
  const std::vector<TalkLine> answer = lines_of(knocked, knight);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].person, s().smith);
  EXPECT_EQ(answer[0].talk_mode, static_cast<std::uint8_t>(TalkMode::ThroughDoor));
  // The greeting at the inn had `unseen` 0; an answer through the closed door sets it to 1.
  EXPECT_EQ(answer[0].unseen, 1);

  const TradeDayTick traded = s().act("trade through door");
  const std::vector<TalkLine> opened = lines_of(traded, knight);
  // At least one line is enough here, because only the first, which must open the trade, matters.
  ASSERT_GE(opened.size(), 1u);
  EXPECT_EQ(opened[0].talk_mode, static_cast<std::uint8_t>(TalkMode::TradeOpened));
  const std::vector<shop::ShopBought> bought = traded.sent<shop::ShopBought>();
  ASSERT_EQ(bought.size(), 1u);
  const auto& tables = *s().world().resource<sites::TradeData>().tables;
  // The after-hours flag is true, the discount 0.0 and the factor 1.0, where the daytime purchase
  // passed false, the settled discount and the day's buy factor.
  EXPECT_EQ(bought[0].price, shop::buy_price(tables, testing::trade_day::kTown, rules::kTools, true, 0.0, 1.0))
      << "after hours: dearer and no haggled discount";
}

TEST_F(TradeDayScript, ARoomAtTheInnSleepsTheNightAway) {
  const TradeDayTick room = s().act("room");
  const std::vector<shop::InnNight> nights = room.sent<shop::InnNight>();
  ASSERT_EQ(nights.size(), 1u);
  EXPECT_EQ(nights[0].player, s().knight);
  EXPECT_EQ(nights[0].count, 0u) << "nobody else is up";
  // The knight is listed among the sleepers although `count` is 0, so the two fields do not
  // measure the same thing.
  EXPECT_EQ(nights[0].sleepers, std::vector<std::uint32_t>{s().knight});
  EXPECT_EQ(room.gold, gold_before("room") - 8) << "a room in a town";
  EXPECT_EQ(s().act("morning").day, s().choice.day + 1);
}

TEST_F(TradeDayScript, TheUntouchedPostingLapsesOnTheThirdDay) {
  const testing::trade_day::DayChoice& c = s().choice;
  std::vector<std::uint32_t> lapsed_days;
  // Scans the whole day instead of one act, so a lapse at an unexpected time is caught too.
  for (const TradeDayTick& t : s().ticks) {
    for (const PostingEvent& e : postings_of(t, PostingEventKind::Lapsed)) {
      EXPECT_EQ(e.id, c.lapsing.id);
      lapsed_days.push_back(t.day);
    }
  }
  // One comparison checks both number and time: a single entry, three days after the chosen day.
  // With day 5 as the start, the list must be exactly {8}.
  EXPECT_EQ(lapsed_days, std::vector<std::uint32_t>{c.day + 3});
  // By the end three postings have been paid and one has lapsed, so none may remain open, and no
  // letter may be left in the pack.
  EXPECT_TRUE(s().world().resource<postings::Postings>().open_postings.empty());
  EXPECT_EQ(s().carried(rules::kLetter), 0u);
}

}  // namespace
}  // namespace ov_sim::systems::trade::trade_day_script
