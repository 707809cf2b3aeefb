/*
 * Checks haggling from its bare functions up to the running system. The first tests hold the hash
 * roll and the opening offer to fixed numbers, and the keeper's stance to the inputs of one
 * `StanceCase`. The later ones go through `HaggleTown`, where a step is sent as a player's act,
 * the town runs, and the spoken line and the stored `HaggleEntry` are read back. Player, site and
 * day decide which exchange a step meets, so the order of steps within a test is part of what it
 * checks.
 */
#include "ov_base/numeric.hpp"
#include "ov_rules/trade/haggle.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/testing/shop_town.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::systems::trade::shop {
namespace {

using namespace ov_rules::items;
using testing::ShopTown;
namespace rules = ov_rules::trade::haggle;

// The numerators are the final 32-bit hash values, so a change to a constant or to the mixing
// order shows here. The empty text skips the loop and tests the mixing of the three numbers alone.
TEST(TextRoll, MixesTheNumbersAndTheTextsUtf16Units) {
  EXPECT_DOUBLE_EQ(text_roll(0, 0, 0, ""), 3101434882.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(text_roll(7, 100, 123, "hagglestart"), 4241762043.0 / 4294967296.0);
  // The form the stance uses for the keeper's whim: player 0, the keeper's id and the day, so the
  // whim is the same for every player on that day.
  EXPECT_DOUBLE_EQ(text_roll(0, 100, 3, "whim"), 180204667.0 / 4294967296.0);
  EXPECT_DOUBLE_EQ(text_roll(1, 2, 3, "\xC3\xA9\xF0\x9D\x84\x9E"), 2559903745.0 / 4294967296.0)
      << "an e with acute, then a clef outside the first plane as two surrogates";
  EXPECT_NE(text_roll(7, 100, 123, "hagglelittle"), text_roll(8, 100, 123, "hagglelittle")) << "the player";
  EXPECT_NE(text_roll(7, 100, 123, "hagglelittle"), text_roll(7, 100, 124, "hagglelittle")) << "the tick";
}

// The offer is 0.35 of the limit, rounded to whole hundredths: 0.20 gives 0.07. At 0.01 the share
// is 0.0035, which rounds to nothing because the floor does not apply yet.
TEST(Haggling, TheOpeningOfferIsAThirdOfTheLimitWithAFloorOfOnePercent) {
  EXPECT_DOUBLE_EQ(opening_offer(0.0), 0.0);
  EXPECT_DOUBLE_EQ(opening_offer(0.01), 0.0) << "the floor needs a limit above 0.015";
  EXPECT_DOUBLE_EQ(opening_offer(0.02), 0.01) << "0.7 % raised to the floor";
  EXPECT_DOUBLE_EQ(opening_offer(0.20), 0.07);
  EXPECT_DOUBLE_EQ(opening_offer(0.25), 0.09) << "8.75 % rounds half up";
}

// A smithy with 10 swords of which `sold` are sold, a player of `regard` who dealt `dealt` coins there, at
// `hour`, carrying `carried`.
struct StanceCase {
  std::string_view name{};
  // The defaults are chosen to add no terms: temper 0.5 and regard 0 give 0, hour 12 is neither
  // just after opening nor near closing, and 5 of 10 sold leaves the shelves at 0.5, between the
  // marks 0.4 and 0.85. A case therefore shows the effect of just the fields it sets.
  double temper = 0.5;
  double regard = 0.0;
  double standing = 0.0;  // the law's standing of the player with the smithy's town
  std::uint32_t dealt = 0;
  double hour = 12.0;
  std::uint32_t sold = 5;
  std::vector<ItemStack> carried{};
  std::vector<std::string> reasons{};
  std::uint32_t patience = 2;
};

// Builds the town anew for each case and asks for the stance of player 7 directly, with mood 0, so
// no act or tick is involved.
HaggleStance stance_of(const StanceCase& c) {
  ShopTown town({c.temper, 0.5, 0.5, 0.5, 0.5, 0.5});
  town.stock(ShopTown::kSmithy, {{kSword1, 10}});
  if (c.sold != 0) town.shops().stocks[ShopTown::kSmithy].sold[kSword1] = c.sold;
  // The two standings are keyed in opposite order: place then player for the people, player then
  // town for the law. Player 7 and town 0 must not be swapped between these lines.
  if (c.regard != 0.0) town.people().standing[{0, 7}] = c.regard;
  if (c.standing != 0.0) town.law().standing[{7, 0}] = c.standing;
  if (c.dealt != 0) town.shops().dealt[{7, ShopTown::kSmithy}] = c.dealt;
  town.people().last_hour = c.hour;
  return haggle_stance(town.view(), town.shops(), 7, c.carried, 0, town.site(ShopTown::kSmithy));
}

TEST(Haggling, TheKeepersReasonsAndPatienceFollowTemperRegardCustomHourShelvesAndWhatYouCarry) {
  const std::string unknown = "Does not know you yet";
  const ItemStack sword{.state = StackState::Loose, .count = 1, .kind = kSword1};
  // Bound goods fail the first test of `eyes`. The old sword below is loose and gets past it, so
  // it is a later test that has to turn it down.
  const ItemStack stolen_sword{.state = StackState::Bound, .owner = 3, .count = 1, .kind = kSword1};
  const ItemStack old_sword{.state = StackState::Loose, .count = 1, .kind = kOldSword};
  // Reasons come out by falling weight. Not being known weighs 0.005 and so stands last. The
  // custom reason needs 0.02, which is two full 25s of coins: 49 / 25 is 1 and falls short, 50 /
  // 25 is 2. In the equal weights case the shelves weigh 0.03, while the hour and the sword weigh
  // 0.02 each and keep the order in which they were found; the empty first slot is passed over.
  const std::vector<StanceCase> cases = {
      {.name = "a plain day", .reasons = {unknown}},
      {.name = "temper 0.61: no reason, more patience", .temper = 0.61, .reasons = {unknown}, .patience = 3},
      {.name = "temper 0.62 is not easy-going yet", .temper = 0.62, .reasons = {unknown}, .patience = 3},
      {.name = "temper 0.63", .temper = 0.63, .reasons = {"Easy-going", unknown}, .patience = 3},
      {.name = "temper 0.6: patience 2", .temper = 0.6, .reasons = {unknown}},
      {.name = "temper 0.3", .temper = 0.3, .reasons = {"Close-fisted", unknown}},
      {.name = "regard 4", .regard = 4.0, .reasons = {"Thinks well of you", unknown}, .patience = 3},
      {.name = "regard -1", .regard = -1.0, .reasons = {"Wary of you", unknown}, .patience = 1},
      // Word of his deeds raises the prices ("they know of you" on the shop's line), but custom is what the
      // keeper has dealt with him: a stranger with a bad name is still new to the counter.
      {.name = "a bad name in the town: still new custom", .standing = -2.5, .reasons = {unknown}},
      {.name = "49 coins dealt", .dealt = 49, .reasons = {unknown}},
      {.name = "50 coins dealt", .dealt = 50, .reasons = {"You are good custom"}},
      {.name = "near closing", .hour = 16.9, .reasons = {"Near closing: keen to sell", unknown}},
      {.name = "just opened", .hour = 6.9, .reasons = {"Just opened: in no hurry", unknown}},
      {.name = "shelves full", .sold = 0, .reasons = {"Shelves full: glad to shift it", unknown}},
      {.name = "running low", .sold = 7, .reasons = {"Running low: no need to bargain", unknown}},
      {.name = "equal weights keep the order found",
       .hour = 6.9,
       .sold = 0,
       .carried = {ItemStack{}, sword},
       .reasons = {"Shelves full: glad to shift it", "Just opened: in no hurry", "Eyes the steel sword you carry",
                   unknown}},
      {.name = "stolen and plain gear is not eyed", .carried = {stolen_sword, old_sword}, .reasons = {unknown}},
  };
  for (const StanceCase& c : cases) {
    const HaggleStance stance = stance_of(c);
    EXPECT_EQ(stance.reasons, c.reasons) << c.name;
    EXPECT_EQ(stance.patience, c.patience) << c.name;
    EXPECT_FALSE(stance.refuses) << c.name;
    EXPECT_GE(stance.limit, 0.0) << c.name;
    EXPECT_LE(stance.limit, 0.25) << c.name;
    // A value that rounding leaves unchanged is already in whole hundredths.
    EXPECT_DOUBLE_EQ(stance.limit, rules::whole_percent_round(stance.limit)) << c.name << ": whole hundredths";
  }
}

TEST(Haggling, TheLimitIsTheSumOfTheTermsAndTheWhimWithinNoneToAQuarter) {
  const ItemStack sword{.state = StackState::Loose, .count = 1, .kind = kSword1};
  // The terms are 0.04 for temper, 0.05 base, 0.05 regard, 0.06 custom (capped from 0.16), 0.04
  // hour, 0.03 shelves and 0.02 for the sword, 0.29 in all. The whim moves this by at most 0.01,
  // so the cap of 0.25 decides. Patience is 2 + 1 + 1.
  const HaggleStance keen = stance_of(
      {.temper = 1.0, .regard = 10.0, .dealt = 400, .hour = 16.9, .sold = 0, .carried = {sword}});
  EXPECT_DOUBLE_EQ(keen.limit, 0.25);
  EXPECT_EQ(keen.patience, 4u);
  // Here the sum is −0.04 + 0.05 − 0.06 − 0.02 − 0.03 = −0.10, which no whim can lift above 0.
  // Patience loses 1 for the negative regard.
  const HaggleStance grudging = stance_of({.temper = 0.0, .regard = -10.0, .hour = 6.9, .sold = 7});
  EXPECT_DOUBLE_EQ(grudging.limit, 0.0);
  EXPECT_EQ(grudging.patience, 1u);
  // A plain day: r = 0.05 and the whim of keeper 100 on day 0.
  const double whim = text_roll(0, 100, 0, "whim");
  EXPECT_DOUBLE_EQ(stance_of({}).limit, rules::whole_percent_round(0.05 + (whim - 0.5) * 0.02));
}

TEST(Haggling, AKeeperWhoWantsNoDealingsRefusesAtOnce) {
  ShopTown town;
  // Mood 1 returns before the keeper or the shop is looked at, so limit and patience keep their
  // defaults, which comparing the whole stance confirms.
  const HaggleStance stance = haggle_stance(town.view(), town.shops(), 7, {}, 1, town.site(ShopTown::kSmithy));
  EXPECT_EQ(stance, (HaggleStance{.reasons = {"Wants no dealings with you beyond the price"}, .refuses = true}));
}

// A player at the smithy, ready to haggle.
struct HaggleTown {
  ShopTown town;
  std::uint32_t p = 0;
  // The visit comes before any act: the player has to be at the smithy for a step to reach its
  // keeper.
  HaggleTown() {
    p = town.add_player(500);
    town.visit(p, ShopTown::kSmithy);
    town.stock(ShopTown::kSmithy, {{kSword1, 10}});
  }
  // Sends one step, runs the town and returns the lines spoken. A `who` of 0 stands for `p`, so 0
  // can't be used to name another player.
  std::vector<events::PersonCall> step(HaggleStep step, std::uint32_t who = 0) {
    town.act(who == 0 ? p : who, ShopAction::Haggle, static_cast<std::uint8_t>(step));
    town.run();
    return town.w.sent<events::PersonCall>();
  }
  // Null means that no exchange was ever stored for this player and site; an entry from an earlier
  // day is still returned.
  const HaggleEntry* entry(std::uint32_t who = 0, std::uint32_t site = ShopTown::kSmithy) {
    const auto& haggles = town.shops().haggles;
    const auto it = haggles.find({who == 0 ? p : who, site});
    return it == haggles.end() ? nullptr : &it->second;
  }
};

bool is_line_of(rules::HaggleSituation situation, std::string_view text) {
  // The lines with their placeholders filled differ from the table; compare up to the first placeholder.
  for (const std::string_view line : rules::haggle_lines(situation)) {
    // Without a placeholder `find` gives npos and the whole line is compared. A line that begins
    // with a placeholder has no fixed part and so matches any text.
    const std::string_view fixed = line.substr(0, line.find('{'));
    if (text.substr(0, fixed.size()) == fixed && (fixed.size() > 0 || line.front() == '{')) return true;
  }
  return false;
}

TEST(Haggling, ATakeBeforeAnyExchangeSaysNothingAndAStartOpens) {
  HaggleTown h;
  // Take and Leave return before an exchange is opened, so they also leave nothing stored that
  // would make the later start a repeat.
  EXPECT_TRUE(h.step(HaggleStep::Take).empty());
  EXPECT_TRUE(h.step(HaggleStep::Leave).empty());
  EXPECT_EQ(h.entry(), nullptr);
  const std::vector<events::PersonCall> said = h.step(HaggleStep::Start);
  ASSERT_EQ(said.size(), 1u);
  const HaggleEntry* entry = h.entry();
  ASSERT_NE(entry, nullptr);
  // The speaker is the keeper's index among the realm's persons, 0 here, and not the id 100 that
  // goes into the rolls.
  EXPECT_EQ(said[0], (events::PersonCall{.text = entry->state.line, .speaker = 0, .body = h.p, .kind = 3}));
  // The stance can be worked out again after the step because its whim depends on the keeper and
  // the day, not on the tick.
  const HaggleStance stance =
      haggle_stance(h.town.view(), h.town.shops(), h.p, h.town.gear(h.p).bag, 0, h.town.site(ShopTown::kSmithy));
  EXPECT_EQ(entry->day, 0u);
  EXPECT_EQ(entry->state.reasons, stance.reasons);
  EXPECT_DOUBLE_EQ(entry->state.limit, stance.limit);
  EXPECT_DOUBLE_EQ(entry->state.offer, opening_offer(stance.limit));
  EXPECT_EQ(entry->state.patience, static_cast<std::int32_t>(stance.patience));
  EXPECT_EQ(entry->state.state, 0);
  EXPECT_EQ(entry->state.last_line, static_cast<std::uint8_t>(rules::HaggleSituation::Opening));
  EXPECT_TRUE(is_line_of(rules::HaggleSituation::Opening, entry->state.line)) << entry->state.line;
  // A second start repeats the line.
  const std::vector<events::PersonCall> again = h.step(HaggleStep::Start);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, said[0].text);
}

TEST(Haggling, AHardAskFirstIsAnsweredAtOnceFromTheOpeningOffer) {
  HaggleTown h;
  // The exchange opens and the ask is answered within the same step; the answer replaces the
  // opening line before anything is said, hence one line and not two.
  const std::vector<events::PersonCall> said = h.step(HaggleStep::Hard);
  ASSERT_EQ(said.size(), 1u);
  const HaggleEntry* entry = h.entry();
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->state.last_line, static_cast<std::uint8_t>(rules::HaggleSituation::Opening));
  // The ask is 0.1 above the opening offer, at most 0.3: a limit of 0.05 opens at 0.02 and the ask
  // is 0.12. It is derived from the limit because the keeper's answer may have moved the stored
  // offer.
  EXPECT_DOUBLE_EQ(entry->state.asked,
                   rules::whole_percent_round(std::min(opening_offer(entry->state.limit) + 0.1, 0.3)));
  EXPECT_EQ(said[0].text, entry->state.line);
}

TEST(Haggling, AnExchangeRunsToADealThatLowersPricesAndIsThenOnlyRecalled) {
  HaggleTown h;
  h.step(HaggleStep::Start);
  h.step(HaggleStep::Take);
  const HaggleEntry* entry = h.entry();
  ASSERT_NE(entry, nullptr);
  // 2 is the settled standing. From here on only `Start` gets a reply, and no step changes the
  // deal.
  EXPECT_EQ(entry->state.state, 2);
  const double off = entry->state.settled;
  EXPECT_DOUBLE_EQ(off, entry->state.offer);
  EXPECT_TRUE(h.step(HaggleStep::Little).empty()) << "no asks after the deal";
  // The deal lowers the price of a sword1 (60).
  h.town.act(h.p, ShopAction::Buy, kSword1);
  h.town.run();
  const auto bought = h.town.w.sent<ShopBought>();
  ASSERT_EQ(bought.size(), 1u);
  // An offer of 0.02, for example, gives 0.98 · 60 = 58.8 and a price of 59.
  EXPECT_EQ(bought[0].price, static_cast<std::uint32_t>(ov_base::round_half_up((1.0 - off) * 60.0)));
  // A deal at 7 %.
  h.town.shops().haggles[{h.p, ShopTown::kSmithy}].state.settled = 0.07;
  const std::vector<events::PersonCall> said = h.step(HaggleStep::Start);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].text, "We've settled already. 7% off it is.");
  EXPECT_EQ(h.entry()->state.last_line, kRepeatLine);
}

TEST(Haggling, ARefusingKeeperSaysSoOnceAndThenIsDone) {
  HaggleTown h;
  // The last argument is the mood; a value other than 0 makes the keeper refuse.
  h.town.visit(h.p, ShopTown::kSmithy, false, 1);
  const std::vector<events::PersonCall> first = h.step(HaggleStep::Start);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(is_line_of(rules::HaggleSituation::NoHaggling, *first[0].text)) << *first[0].text;
  EXPECT_EQ(h.entry()->state.state, 4);
  EXPECT_DOUBLE_EQ(h.entry()->state.offer, 0.0);
  // A refusal is stored like any other exchange, so a later ask that day meets a closed one and
  // gets silence, while a start gets the closing line.
  EXPECT_TRUE(h.step(HaggleStep::Hard).empty());
  const std::vector<events::PersonCall> second = h.step(HaggleStep::Start);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, "We are done haggling for today.");
  EXPECT_EQ(h.entry()->state.last_line, kRepeatLine);
}

TEST(Haggling, ALittleAskByARefusingKeeperIsRefusedWithoutAnAnswerToIt) {
  HaggleTown h;
  h.town.visit(h.p, ShopTown::kSmithy, false, 1);
  ASSERT_EQ(h.step(HaggleStep::Little).size(), 1u);
  EXPECT_EQ(h.entry()->state.state, 4);
  // The refusal is the only line said, and the ask itself is never applied, so `asked` keeps its
  // 0.
  EXPECT_DOUBLE_EQ(h.entry()->state.asked, 0.0);
}

TEST(Haggling, InnsFencesAfterHoursAndStepsPastLeaveAreNoHaggle) {
  struct Case {
    std::string_view name;
    std::uint32_t site;
    bool after_hours;
    std::uint8_t step;
  };
  // Step 0 would open an exchange at the smithy in hours, so in the first three cases the place or
  // the hour alone stops it. Step 5 is the first number past the five step texts, which the step
  // also indexes.
  const Case cases[] = {
      {"an inn", ShopTown::kCityInn, false, 0},
      {"a fence", ShopTown::kFence, false, 0},
      {"after hours", ShopTown::kSmithy, true, 0},
      {"step 5", ShopTown::kSmithy, false, 5},
      {"step 255", ShopTown::kSmithy, false, 255},
  };
  for (const Case& c : cases) {
    HaggleTown h;
    h.town.visit(h.p, c.site, c.after_hours);
    h.town.act(h.p, ShopAction::Haggle, c.step);
    h.town.run();
    EXPECT_TRUE(h.town.w.sent<events::PersonCall>().empty()) << c.name;
    EXPECT_TRUE(h.town.shops().haggles.empty()) << c.name;
  }
}

TEST(Haggling, EachPlayerAndSiteHasItsOwnExchangeForTheDay) {
  HaggleTown h;
  const std::uint32_t q = h.town.add_player(10);
  h.town.visit(q, ShopTown::kSmithy);
  // Both acts wait for one run. Step 1 is a little ask and step 0 a start, so the opening line
  // stored for `q` shows that the ask by `p` did not touch it.
  h.town.act(h.p, ShopAction::Haggle, 1);
  h.town.act(q, ShopAction::Haggle, 0);
  h.town.run();
  EXPECT_EQ(h.town.w.sent<events::PersonCall>().size(), 2u);
  ASSERT_NE(h.entry(), nullptr);
  ASSERT_NE(h.entry(q), nullptr);
  EXPECT_EQ(h.entry(q)->state.last_line, static_cast<std::uint8_t>(rules::HaggleSituation::Opening));
  // Another site for the first player.
  h.town.visit(h.p, ShopTown::kStore);
  h.step(HaggleStep::Start);
  EXPECT_NE(h.entry(h.p, ShopTown::kStore), nullptr);
  // Moving on keeps the smithy's exchange: there is one for each player there and one for `p` at
  // the store.
  EXPECT_EQ(h.town.shops().haggles.size(), 3u);
  // The next day a start opens afresh.
  h.town.shops().haggles[{q, ShopTown::kSmithy}].state.state = 3;
  h.town.w.world.resource_mut<DayClock>().day = 1;
  h.step(HaggleStep::Start, q);
  EXPECT_EQ(h.entry(q)->day, 1u);
  EXPECT_EQ(h.entry(q)->state.state, 0);
}

}  // namespace
}  // namespace ov_sim::systems::trade::shop
