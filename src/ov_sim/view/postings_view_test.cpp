/*
 * Runs the two readers against a prepared world with an eastern and a western town. The tests set
 * up notices, taken postings and board visits through the fixture, then check fixed values and
 * compare the result with the fixture's own view of the board. They also cover each reason for an
 * empty answer, and that reading leaves the postings as they were.
 */
#include "ov_sim/view/postings_view.hpp"

#include "ov_sim/testing/board_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::view {
namespace {

using testing::BoardWorld;
namespace postings = systems::postings;

// Each step satisfies the checks that come earlier in the function, so that a single cause is left
// for the empty answer.
TEST(PostingsView, AnswersNoneWhenThePlayerReadsNoBoard) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(0.0, 0.0);
  EXPECT_FALSE(postings_view_of(w.world, knight).has_value()) << "no board visit";

  const std::uint32_t bare = w.add_player(0.0, 0.0);
  w.open_visit(bare, w.east);
  EXPECT_FALSE(postings_view_of(w.world, bare).has_value()) << "a player without gear";

  // The visit is opened for an id that belongs to nobody, which gets past the visit check and
  // leaves the search for the being to fail.
  w.open_visit(4242, w.east);
  EXPECT_FALSE(postings_view_of(w.world, 4242).has_value()) << "an id of no being";

  // The knight now has both a visit and gear, so only the empty tables can explain the result.
  // This comes last because it replaces the trade data for the whole world.
  w.open_visit(knight, w.east);
  w.world.insert_resource(systems::trade::sites::TradeData{});
  EXPECT_FALSE(postings_view_of(w.world, knight).has_value()) << "no trade tables";
}

TEST(PostingsView, ShowsTheBoardAsTheBoardRuleLaysItOut) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(0.0, 0.0);
  const BoardWorld::Notice letter = w.letter(w.east, 0);
  const BoardWorld::Notice camp = w.camp(w.east, 1);
  w.post(w.east, {letter, camp});
  // The held posting is not among the two posted notices, so it adds a third entry, and it is the
  // one counted as open.
  w.hold(w.goods(w.east, 2, ov_rules::items::kSalt, 3));
  w.open_visit(knight, w.east);

  const std::optional<postings::BoardView> view = postings_view_of(w.world, knight);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->town, "Eastby");
  EXPECT_EQ(view->place, w.east);
  ASSERT_EQ(view->entries.size(), 3u) << "the taken goods posting, then the two free notices";
  EXPECT_EQ(view->entries[0].line_state, postings::kLineTaken);
  EXPECT_FALSE(view->headline.has_value());
  EXPECT_EQ(view->open_count, 1u);
  const postings::BoardView expected = w.view(knight);
  EXPECT_EQ(view->entries, expected.entries);
  EXPECT_EQ(view->stamp, expected.stamp);
  EXPECT_EQ(view->open_limit, expected.open_limit);
}

// The board is empty in all three cases, so the wanted cases also show that their headlines take
// precedence over "Nothing posted today."
TEST(PostingsView, HeadlinesForAnEmptyBoardAndForAWantedPlayer) {
  struct Case {
    std::string_view name;
    bool wanted;
    std::uint8_t watch_only;
    std::optional<std::string> headline;
  };
  const Case cases[] = {
      {"nothing posted", false, 0, "Nothing posted today."},
      {"wanted at the town's board", true, 0, "The watch's notices are not for you here."},
      {"wanted, sent to the watch's board", true, 1, "The watch of Eastby has no work for you."},
  };
  for (const Case& c : cases) {
    // A new world for each case keeps one case's wanted mark and visit out of the next.
    BoardWorld w;
    const std::uint32_t knight = w.add_knight(0.0, 0.0);
    w.post(w.east, {});
    if (c.wanted) w.law().wanted[{knight, w.east}] = 1.0;
    w.open_visit(knight, w.east, c.watch_only);
    const std::optional<postings::BoardView> view = postings_view_of(w.world, knight);
    ASSERT_TRUE(view.has_value()) << c.name;
    EXPECT_EQ(view->headline, c.headline) << c.name;
    EXPECT_EQ(view->watch_only, c.watch_only) << c.name;
  }
}

TEST(PostingsView, ReadsWithoutChangingThePostings) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(0.0, 0.0);
  w.open_visit(knight, w.west);
  // This has to be a copy, since a reference would compare the postings with themselves. It is
  // taken after the visit is opened, because the visit is itself stored in the postings.
  const postings::Postings before = w.world.resource<postings::Postings>();
  ASSERT_TRUE(postings_view_of(w.world, knight).has_value());
  EXPECT_EQ(w.world.resource<postings::Postings>(), before) << "the day's notices are made, never stored";
}

TEST(PostingsView, TheMapsTakenPostingsAreWordedAsTheirBoardsLinesInTheOrderTaken) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(0.0, 0.0);
  EXPECT_TRUE(taken_postings_of(w.world, knight).empty()) << "nothing taken";

  BoardWorld::Notice done = w.letter(w.west, 0);
  // One delivery moves this posting to stage 2, while the goods posting stays at stage 1.
  done.delivered = 1;
  w.hold(w.goods(w.east, 2, ov_rules::items::kSalt, 3));
  w.hold(done);
  // No board is being read at this point, and the two postings come from different towns: the
  // map's list depends on neither.
  const std::vector<postings::BoardEntry> taken = taken_postings_of(w.world, knight);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].line_state, postings::kLineTaken);
  EXPECT_EQ(taken[1].line_state, postings::kLineDelivered) << "a done task shows as done";
  EXPECT_EQ(taken[1].town, "Westford");
  // The visit is opened only now, to get the board's own line for the goods posting, which stands
  // first there as it does in the map's list.
  w.open_visit(knight, w.east);
  const postings::BoardView east = w.view(knight);
  ASSERT_FALSE(east.entries.empty());
  EXPECT_EQ(taken[0], east.entries[0]) << "the map's line is the board's line of the same posting";

  // Both postings are still held, so these empty lists come from the player and not from a lack of
  // postings.
  EXPECT_TRUE(taken_postings_of(w.world, w.add_player(0.0, 0.0)).empty()) << "a player without gear";
  EXPECT_TRUE(taken_postings_of(w.world, 4242).empty()) << "an id of no being";
  w.world.insert_resource(systems::trade::sites::TradeData{});
  EXPECT_TRUE(taken_postings_of(w.world, knight).empty()) << "no trade tables";
}

// The knight has no visit, which would otherwise give an empty answer; the stop shows that the
// postings are fetched first.
TEST(PostingsViewDeathTest, AWorldWithoutThePostingsStops) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(0.0, 0.0);
  w.world.remove_resource<postings::Postings>();
  EXPECT_DEATH(postings_view_of(w.world, knight), "Resource does not exist: .*Postings");
}

}  // namespace
}  // namespace ov_sim::view
