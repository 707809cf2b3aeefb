/*
 * Checks the board view and the notoriety rule against small worlds built by `BoardWorld`. Most
 * tests post a list of notices, open a visit, change debts, regard, held postings or camps, and
 * then compare ids, availability marks and headline with what is expected. The view is built after
 * those changes, so each expectation describes the state at that moment. The last test needs no
 * world and calls `notorious` on a bare `LawWord`.
 */
#include "ov_sim/systems/postings/board_view.hpp"

#include "ov_sim/testing/board_world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::postings {
namespace board_view_tests {

using testing::BoardWorld;

// Keeps the order of the lines, so comparing the result also checks that taken postings come
// before free notices.
std::vector<std::uint32_t> ids_of(const BoardView& view) {
  std::vector<std::uint32_t> ids;
  for (const BoardEntry& entry : view.entries) ids.push_back(entry.id);
  return ids;
}

std::vector<std::uint8_t> availabilities(const BoardView& view) {
  std::vector<std::uint8_t> out;
  for (const BoardEntry& entry : view.entries) out.push_back(entry.availability);
  return out;
}

constexpr std::uint8_t kWanted = static_cast<std::uint8_t>(Availability::Wanted);
constexpr std::uint8_t kUntrusted = static_cast<std::uint8_t>(Availability::Untrusted);
constexpr std::uint8_t kLimit = static_cast<std::uint8_t>(Availability::LimitOpen);
constexpr std::uint8_t kFree = static_cast<std::uint8_t>(Availability::Free);

// The east board offers a camp, a beast of level 9, a letter and goods; the knight reads it.
struct EastBoard : BoardWorld {
  // Members are initialised in the order they are declared, so the knight and the four notices
  // exist before the constructor body posts them.
  std::uint32_t knight = add_knight(10.0, 0.0);
  Notice camp_notice = camp(east, 0);
  Notice beast_notice = beast(east, 1, 9);
  Notice letter_notice = letter(east, 2);
  Notice goods_notice = goods(east, 3, 20, 4);

  // The visit is opened here, so a test picks a watch-only board when it constructs the world and
  // not afterwards.
  explicit EastBoard(std::uint8_t watch_only = 0) {
    post(east, {camp_notice, beast_notice, letter_notice, goods_notice});
    open_visit(knight, east, watch_only);
  }
};

// Each case starts from a fresh `EastBoard`, so debts and held postings never carry over from one
// to the next.
TEST(BoardView, FreeLinesSayWhetherTheyMayBeTaken) {
  struct Case {
    std::string name;
    std::function<void(EastBoard&)> set_up;
    std::uint8_t watch_only = 0;
    std::vector<std::uint8_t> expected;  // camp, beast, letter, goods (bounties only on a watch-only board)
    std::optional<std::string> headline;
  };
  // The two maps are keyed in opposite ways: `standing` has the player second, `wanted` has the
  // player first.
  const std::vector<Case> cases = {
      {"a stranger", [](EastBoard&) {}, 0, {kFree, kUntrusted, kFree, kFree}, std::nullopt},
      {"regard just under a third",
       [](EastBoard& b) {
         // 8 + 3 × 0.33 = 8.99, just below the beast's level 9.
         b.people().standing[{0, b.knight}] = 0.33;
       },
       0,
       {kFree, kUntrusted, kFree, kFree},
       std::nullopt},
      {"regard a third and more",
       [](EastBoard& b) {
         // 8 + 3 × 0.34 = 9.02, which is enough for level 9.
         b.people().standing[{0, b.knight}] = 0.34;
       },
       0,
       {kFree, kFree, kFree, kFree},
       std::nullopt},
      {"negative regard trusts as none",
       [](EastBoard& b) {
         // Regard below 0 is raised to 0, so the trusted level is 8.
         b.people().standing[{0, b.knight}] = -5.0;
       },
       0,
       {kFree, kUntrusted, kFree, kFree},
       std::nullopt},
      {"regard elsewhere does not count",
       [](EastBoard& b) {
         b.people().standing[{1, b.knight}] = 10.0;
       },
       0,
       {kFree, kUntrusted, kFree, kFree},
       std::nullopt},
      {"wanted here",
       [](EastBoard& b) {
         // Exactly `kWantedAtBoard`, the smallest debt that counts. It closes the two bounties,
         // while the letter and the goods carry no bounty and stay free.
         b.law().wanted[{b.knight, b.east}] = 1.0;
       },
       0,
       {kWanted, kWanted, kFree, kFree},
       "The watch's notices are not for you here."},
      {"wanted on a watch-only board",
       [](EastBoard& b) {
         // The watch-only board leaves out the letter and the goods, so just two marks are
         // expected.
         b.law().wanted[{b.knight, b.east}] = 12.0;
       },
       1,
       {kWanted, kWanted},
       "The watch of Eastby has no work for you."},
      {"the party at its limit",
       [](EastBoard& b) {
         // Five postings of the west board fill the limit of 5 without adding lines here. The
         // beast reads as LimitOpen and not Untrusted because the limit is tested first.
         for (std::uint32_t n = 0; n < 5; ++n) b.hold(b.letter(b.west, n));
       },
       0,
       {kLimit, kLimit, kLimit, kLimit},
       std::nullopt},
      {"wanted and at the limit",
       [](EastBoard& b) {
         b.law().wanted[{b.knight, b.east}] = 1.0;
         // Both rules apply at once: bounties report Wanted, and the other two fall through to the
         // limit.
         for (std::uint32_t n = 0; n < 5; ++n) b.hold(b.letter(b.west, n));
       },
       0,
       {kWanted, kWanted, kLimit, kLimit},
       "The watch's notices are not for you here."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EastBoard b(c.watch_only);
    // Runs after the notices are posted and the visit is opened, so the view has to read debts,
    // regard and held postings at the time it is built.
    c.set_up(b);
    const BoardView view = b.view(b.knight);
    EXPECT_EQ(view.town, "Eastby");
    EXPECT_EQ(view.place, b.east);
    EXPECT_EQ(view.stamp, 1u);
    EXPECT_EQ(view.open_limit, 5u);
    EXPECT_EQ(view.watch_only, c.watch_only);
    EXPECT_EQ(view.headline, c.headline);
    EXPECT_EQ(availabilities(view), c.expected);
  }
}

TEST(BoardView, TakenPostingsShowOnTheirOwnBoardOnlyAndLeaveTheFreeLines) {
  EastBoard b;
  // The copy keeps its id, which is what makes the free goods line disappear once the copy is
  // held.
  Notice done_goods = b.goods_notice;
  done_goods.delivered = 1;
  b.hold(b.letter_notice);
  b.hold(done_goods);
  b.hold(b.camp(b.west, 0));  // another board's posting counts towards the party's limit only
  const BoardView view = b.view(b.knight);
  // Taken lines come in the order they were held, then the free ones in the order they were
  // posted.
  EXPECT_EQ(ids_of(view),
            (std::vector<std::uint32_t>{b.letter_notice.id, b.goods_notice.id, b.camp_notice.id, b.beast_notice.id}));
  EXPECT_EQ(view.entries[0].line_state, kLineTaken);
  EXPECT_EQ(view.entries[1].line_state, kLineDelivered);
  EXPECT_EQ(view.entries[2].line_state, kLineFree);
  EXPECT_EQ(view.open_count, 3u);
  EXPECT_EQ(view.entries[0].availability, kFree) << "taken lines keep the entry's own mark";

  // The same knight now reads the west board, where the two postings held for the east must not
  // appear.
  b.open_visit(b.knight, b.west);
  const BoardView west = b.view(b.knight);
  EXPECT_EQ(ids_of(west), std::vector<std::uint32_t>{b.camp(b.west, 0).id});
}

TEST(BoardView, AClearedCampTakesItsNoticeDownButNotATakenPosting) {
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "taken" : "free");
    EastBoard b;
    if (taken) b.hold(b.camp_notice);
    // Emptying the camp takes down a free notice, but a posting already held skips that test and
    // stays listed. The expected count of 1 also shows that the free copy is not listed beside it.
    b.world.resource_mut<foes::camps::Camps>().camps[0].remaining = 0;
    const BoardView view = b.view(b.knight);
    const std::vector<std::uint32_t> ids = ids_of(view);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), b.camp_notice.id), taken ? 1 : 0);
  }
}

TEST(BoardView, AWatchOnlyBoardListsBountiesOnly) {
  EastBoard b(1);
  // Held for this very board, yet it carries no bounty, so the watch-only filter drops it from the
  // taken lines as well.
  b.hold(b.letter(b.east, 5));
  Notice done_camp = b.camp(b.east, 6);
  done_camp.delivered = 1;
  b.hold(done_camp);
  const BoardView view = b.view(b.knight);
  // The delivered camp still shows, ahead of the two free bounties.
  EXPECT_EQ(ids_of(view), (std::vector<std::uint32_t>{done_camp.id, b.camp_notice.id, b.beast_notice.id}));
}

TEST(BoardView, NothingPostedOnlyWhenThereAreNoLinesAtAll) {
  for (const bool holding : {false, true}) {
    SCOPED_TRACE(holding ? "a taken posting" : "bare");
    BoardWorld w;
    const std::uint32_t knight = w.add_knight(0.0, 1500.0);
    // `board_view` takes a stored list for today as it is, even an empty one, and does not make
    // notices in its place.
    w.post(w.village, {});
    if (holding) w.hold(w.letter(w.village, 0));
    w.open_visit(knight, w.village);
    const BoardView view = w.view(knight);
    EXPECT_EQ(view.town, "Brookend");
    // One held letter is a line of its own, which is enough to keep the headline unset.
    EXPECT_EQ(view.headline, holding ? std::nullopt : std::optional<std::string>("Nothing posted today."));
  }
}

// The cases put the marks at 10 owed at the place, 30 across its town and 100 in all. The town sum
// needs the town map: 25 and 5 count together with it and not without it. In the fourth case the
// town holds 20 + 5 = 25 and the 9 lies outside it, so the answer is no although 34 is owed
// altogether.
TEST(BoardView, NotoriousCountsWhatIsOwedHereInTheTownAndEverywhere) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::uint32_t, double>> owed;  // (place, amount) for player 1
    bool towns = false;                                  // the law word knows the towns: places 0 and 2 form one town
    bool notorious_at_0;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, false, false},
      {"9.99 here", {{0, 9.99}}, false, false},
      {"10 here", {{0, 10.0}}, false, true},
      {"30 in the town", {{2, 20.0}, {0, 5.0}, {1, 9.0}}, true, false},
      {"30 in the town, with towns", {{2, 25.0}, {0, 5.0}}, true, true},
      {"30 in the town, without towns", {{2, 25.0}, {0, 5.0}}, false, false},
      {"100 in all", {{1, 50.0}, {2, 50.0}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    law_word::LawWord law;
    for (const auto& [place, amount] : c.owed) law.wanted[{1, place}] = amount;
    law.wanted[{2, 0}] = 500.0;  // another player's debts count for nobody else
    if (c.towns) {
      // The index is the place and the value its town, so places 0 and 2 share town 0 and place 1
      // stands alone in town 1.
      law.towns =
          std::make_shared<const law_word::TownMap>(std::vector<std::optional<std::uint32_t>>{0, 1, 0}, nullptr);
    }
    EXPECT_EQ(notorious(law, 1, 0), c.notorious_at_0);
  }
}

}  // namespace board_view_tests
}  // namespace ov_sim::systems::postings
