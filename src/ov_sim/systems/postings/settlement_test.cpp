/*
 * Drives the pay-out through the whole postings run instead of calling `settle_postings` directly.
 * Each test adds knights, puts finished postings in the open list with `hold`, records a visit
 * with `open_visit` and then calls `run_postings`. The results are read back from the events,
 * purses, regard and the open and closed lists. The setup must be complete before the run, since
 * the run is what handles the visit.
 */
#include "ov_sim/systems/postings/settlement.hpp"

#include "ov_sim/testing/board_world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ov_sim::systems::postings {
namespace settlement_tests {

using testing::BoardWorld;
namespace items = ov_rules::items;

// Events store their kind as a plain number, so the expected enum value is converted before
// comparing.
std::uint8_t kind_of(PostingEventKind kind) { return static_cast<std::uint8_t>(kind); }

// A knight comes to the east board (a visit the next run hands to the pay-out step) while the party holds
// one finished posting of that town.
TEST(PostingSettlement, TheWatchPaysNoBountyToAPlayerItWants) {
  struct Case {
    std::string name;
    // Run once the knight exists, because the wanted entries are keyed by the player's id and the
    // world's place.
    std::function<void(BoardWorld&, std::uint32_t)> mark;
    bool bounty = true;
    std::uint8_t watch_only = 0;
    bool paid = false;
    bool answered = false;  // turned away with the message
  };
  // At the board's own town 0.9 is still paid and 1.0 is refused. A debt of 50 elsewhere does not
  // matter, but 60 and 40 at two other places add up to 100 and are refused, although the east
  // town itself is owed nothing.
  const std::vector<Case> cases = {
      {"not wanted", [](BoardWorld&, std::uint32_t) {}, true, 0, true, false},
      {"owing 0.9",
       [](BoardWorld& w, std::uint32_t p) {
         w.law().wanted[{p, w.east}] = 0.9;
       },
       true, 0, true, false},
      {"owing 1.0",
       [](BoardWorld& w, std::uint32_t p) {
         w.law().wanted[{p, w.east}] = 1.0;
       },
       true, 0, false, true},
      {"owing elsewhere",
       [](BoardWorld& w, std::uint32_t p) {
         w.law().wanted[{p, w.west}] = 50.0;
       },
       true, 0, true, false},
      {"notorious over all places",
       [](BoardWorld& w, std::uint32_t p) {
         w.law().wanted[{p, w.west}] = 60.0;
         w.law().wanted[{p, w.village}] = 40.0;
       },
       true, 0, false, true},
      {"a letter is paid to a wanted player",
       [](BoardWorld& w, std::uint32_t p) {
         w.law().wanted[{p, w.east}] = 5.0;
       },
       false, 0, true, false},
      {"a watch-only board does not look at letters", [](BoardWorld&, std::uint32_t) {}, false, 1, false, false},
      {"a watch-only board pays bounties", [](BoardWorld&, std::uint32_t) {}, true, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardWorld w;
    const std::uint32_t knight = w.add_knight(10.0, 0.0, 3);
    // A camp notice is a bounty and a letter is not, which decides both the wanted check and
    // whether a watch-only board looks at it.
    Notice done = c.bounty ? w.camp(w.east, 0) : w.letter(w.east, 0);
    done.delivered = 1;
    w.hold(done);
    c.mark(w, knight);
    w.open_visit(knight, w.east, c.watch_only);
    w.run_postings();

    const std::vector<PostingEvent> sent = w.posting_events();
    // The visit counts as handled in every case, also when the player is turned away or the
    // posting is passed over.
    EXPECT_EQ(w.postings().seen_stamp, w.postings().visit_stamp);
    if (c.paid) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].kind, kind_of(PostingEventKind::Paid));
      EXPECT_EQ(sent[0].amount, std::optional<std::uint32_t>(40));
      EXPECT_EQ(sent[0].players, std::vector<std::uint32_t>{knight});
      // The knight starts with 3 coins and the fixture's notices pay 40, which makes 43.
      EXPECT_EQ(w.gear(knight).gold, 43u);
      EXPECT_TRUE(w.postings().open_postings.empty());
      // One paid posting raises regard by 2.0.
      EXPECT_EQ(w.regard(w.east, knight), std::optional<double>(2.0));
      continue;
    }
    EXPECT_EQ(w.postings().open_postings.size(), 1u) << "the posting stays open and delivered";
    // A refusal leaves the purse untouched, as does a posting the board does not look at.
    EXPECT_EQ(w.gear(knight).gold, 3u);
    if (c.answered) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].kind, kind_of(PostingEventKind::Message));
      EXPECT_EQ(sent[0].message, std::optional<std::string>("The watch of Eastby pays no one it wants."));
      EXPECT_TRUE(sent[0].players.empty());
      EXPECT_EQ(sent[0].item, items::kNoItem);
    } else {
      // A letter at a watch-only board is passed over silently; only a refused bounty is answered.
      EXPECT_TRUE(sent.empty());
    }
  }
}

TEST(PostingSettlement, EveryFinishedPostingOfTheTownIsPaidInListOrder) {
  BoardWorld w;
  const std::uint32_t arriving = w.add_knight(10.0, 0.0, 0);
  // Far from the board on purpose: a credited player is paid wherever they stand.
  const std::uint32_t helper = w.add_knight(900.0, 900.0, 0);
  Notice first = w.camp(w.east, 0);
  Notice other_town = w.camp(w.west, 0);
  Notice unfinished = w.letter(w.east, 1);
  Notice second = w.goods(w.east, 2, 20, 3);
  // The unfinished letter keeps its unset `delivered`, so it must stay open although it belongs to
  // the right town.
  first.delivered = other_town.delivered = second.delivered = 1;
  second.pay = 70;
  w.hold(first, {helper});
  // The arriving player is credited here, yet gets nothing for it, since the posting belongs to
  // the west town.
  w.hold(other_town, {arriving});
  w.hold(unfinished);
  w.hold(second, {arriving, helper});
  w.open_visit(arriving, w.east);
  w.run_postings();

  const std::vector<PostingEvent> sent = w.posting_events();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, first.id);
  EXPECT_EQ(sent[0].players, (std::vector<std::uint32_t>{arriving, helper})) << "the arriving player too";
  EXPECT_EQ(sent[1].id, second.id);
  EXPECT_EQ(sent[1].players, (std::vector<std::uint32_t>{arriving, helper})) << "paid once each";
  // Both get 40 from the first posting and 70 from the second, 110 in all. The helper is paid for
  // the first by credit and the arriving player by being there.
  EXPECT_EQ(w.gear(arriving).gold, 110u);
  EXPECT_EQ(w.gear(helper).gold, 110u);
  ASSERT_EQ(w.postings().open_postings.size(), 2u);
  // The paid postings stood first and last in the list, so this also checks that erasing one
  // neither skips the next nor changes the order of the rest.
  EXPECT_EQ(w.postings().open_postings[0].notice.id, other_town.id);
  EXPECT_EQ(w.postings().open_postings[1].notice.id, unfinished.id);
  ASSERT_EQ(w.postings().closed_postings.size(), 2u);
  EXPECT_EQ(w.postings().closed_postings[0].credited, std::set<std::uint32_t>{helper})
      << "closed with the set it had, without the arriving player";
  // Two paid postings at 2.0 each.
  EXPECT_EQ(w.regard(w.east, arriving), std::optional<double>(4.0));
  EXPECT_EQ(w.regard(w.east, helper), std::optional<double>(4.0));
}

TEST(PostingSettlement, PlayersWhoLeftTheWorldAreNotPaid) {
  BoardWorld w;
  const std::uint32_t arriving = w.add_knight(10.0, 0.0, 0);
  Notice done = w.camp(w.east, 0);
  done.delivered = 1;
  // No player with id 777 was added, so the id lookup finds nothing and the pay-out goes on with
  // the others.
  w.hold(done, {arriving, 777});
  w.open_visit(arriving, w.east);
  w.run_postings();
  ASSERT_EQ(w.posting_events().size(), 1u);
  EXPECT_EQ(w.posting_events()[0].players, std::vector<std::uint32_t>{arriving});
  EXPECT_FALSE(w.regard(w.east, 777).has_value());
  // The closed posting still lists the missing player: `credited` records who earned it, not who
  // was paid.
  EXPECT_EQ(w.postings().closed_postings.at(0).credited, (std::set<std::uint32_t>{arriving, 777}));
}

TEST(PostingSettlement, PayOutsStopAtTheTopOfAPurse) {
  struct Case {
    std::uint32_t purse;
    std::uint32_t pay;
    std::uint32_t after;
  };
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  // The purse is filled exactly, overfilled by one, already full, and left with room. With 10
  // coins of room a pay of 11 adds 10; with 100 of room a pay of 40 is added whole and leaves 60.
  for (const Case& c : std::vector<Case>{{0, kMax, kMax},
                                         {kMax - 10, 10, kMax},
                                         {kMax - 10, 11, kMax},
                                         {kMax, kMax, kMax},
                                         {kMax - 100, 40, kMax - 60}}) {
    SCOPED_TRACE(c.purse);
    BoardWorld w;
    const std::uint32_t knight = w.add_knight(10.0, 0.0, c.purse);
    Notice done = w.letter(w.east, 0);
    done.delivered = 1;
    done.pay = c.pay;
    w.hold(done);
    w.open_visit(knight, w.east);
    w.run_postings();
    EXPECT_EQ(w.gear(knight).gold, c.after);
    // The event names the promised pay even when fewer coins fitted into the purse.
    EXPECT_EQ(w.posting_events().at(0).amount, std::optional<std::uint32_t>(c.pay));
  }
}

TEST(PostingSettlement, TheRewardGoesToTheArrivingPlayerWhenItFits) {
  struct Case {
    std::string name;
    bool full_bag;
    bool partial_stack;
    std::uint8_t reported;
  };
  // The reward fits in a free slot or on a stack of its own kind. A bag filled with another kind
  // takes nothing, and the event then reports no item.
  const std::vector<Case> cases = {
      {"room", false, false, items::kHealthPotion},
      {"full bag", true, false, items::kNoItem},
      {"full bag with a partial stack", true, true, items::kHealthPotion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardWorld w;
    const std::uint32_t arriving = w.add_knight(10.0, 0.0, 0);
    // The helper stands on the same spot as the arriving player, so position cannot be what
    // decides who gets the reward.
    const std::uint32_t helper = w.add_knight(10.0, 0.0, 0);
    if (c.full_bag) {
      for (items::ItemStack& slot : w.gear(arriving).bag) {
        slot = {.state = items::StackState::Loose, .count = 1, .kind = 20};
      }
    }
    // Must come after the fill, which would otherwise overwrite it. A single potion leaves room on
    // its stack while every slot stays taken.
    if (c.partial_stack)
      w.gear(arriving).bag[5] = {.state = items::StackState::Loose, .count = 1, .kind = items::kHealthPotion};
    Notice done = w.camp(w.east, 0);
    done.delivered = 1;
    done.reward = items::kHealthPotion;
    w.hold(done, {helper});
    w.open_visit(arriving, w.east);
    w.run_postings();
    ASSERT_EQ(w.posting_events().size(), 1u);
    EXPECT_EQ(w.posting_events()[0].item, c.reported);
    EXPECT_EQ(w.gear(arriving).gold, 40u) << "the coins are paid whatever the reward";
    // A bag equal to that of a new `Gear` shows that nothing was put into it.
    EXPECT_EQ(w.gear(helper).bag, fighting::Gear{}.bag) << "only the arriving player gets the reward";
  }
}

}  // namespace settlement_tests
}  // namespace ov_sim::systems::postings
