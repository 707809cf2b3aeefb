/*
 * Runs `read_boards` through a real schedule on a small world holding just its three resources,
 * then compares the counter, the whole visit map and the emptied queue. Each case starts from the
 * same counter and the same earlier visit, so a change to either shows what the requests did.
 */
#include "ov_sim/systems/trade/sites/boards.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::trade::sites {
namespace {

using postings::BoardVisit;
using Marks = std::map<std::uint32_t, BoardVisit>;

// Two boards, of places 3 and 4.
std::shared_ptr<const TradeTables> two_boards() {
  auto tables = std::make_shared<TradeTables>();
  tables->boards = {{.x = 1.0, .z = 2.0, .dir_x = 1.0, .place = 3}, {.x = -5.5, .z = 8.25, .dir_z = -1.0, .place = 4}};
  return tables;
}

// A dropped request uses up no stamp: with index 2 of two boards refused, player 6 still gets 41.
// A request that is later overwritten does use one, so player 9 reading twice ends at 42.
TEST(ReadBoards, RequestsBecomeMarksInQueueOrder) {
  struct Case {
    std::string_view label;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> requests;
    bool tables = true;
    std::uint32_t counter_after;
    Marks marks;
  };
  const BoardVisit first{.x = 1.0, .z = 2.0, .place = 3};
  const BoardVisit second{.x = -5.5, .z = 8.25, .place = 4};
  // Takes the visit by value, so `first` and `second` stay unstamped for the other cases.
  auto with = [](BoardVisit mark, std::uint32_t serial) {
    mark.stamp = serial;
    return mark;
  };
  // The counter starts at 40 and player 9 already holds a mark of serial 40.
  const BoardVisit old{.x = 7.0, .z = 7.0, .place = 1, .stamp = 40, .watch_only = 1};
  const std::vector<Case> cases = {
      {"nothing queued", {}, true, 40, {{9, old}}},
      {"one read", {{5, 1}}, true, 41, {{5, with(second, 41)}, {9, old}}},
      {"the later of two reads wins", {{9, 0}, {9, 1}}, true, 42, {{9, with(second, 42)}}},
      {"two players get consecutive serials", {{7, 1}, {5, 0}}, true, 42,
       {{5, with(first, 42)}, {7, with(second, 41)}, {9, old}}},
      {"an index equal to the count is dropped", {{5, 2}, {6, 0}}, true, 41, {{6, with(first, 41)}, {9, old}}},
      {"a huge index is dropped", {{5, ~std::uint64_t{0}}}, true, 40, {{9, old}}},
      {"without tables nothing is read", {{5, 0}}, false, 40, {{9, old}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ov_ecs::World world;
    world.insert_resource(postings::Postings{.board_visits = {{9, old}}, .visit_stamp = 40});
    world.insert_resource(UseFor{.boards = c.requests});
    world.insert_resource(TradeData{c.tables ? two_boards() : nullptr});
    ov_ecs::Schedule schedule("boards");
    schedule.add_systems(ov_ecs::system<&read_boards>());
    ASSERT_TRUE(schedule.initialize(world).has_value());
    schedule.run(world);
    EXPECT_EQ(world.resource<postings::Postings>().visit_stamp, c.counter_after);
    // Whole visits are compared, so the `watch_only` of 1 in the old visit must be replaced along
    // with its position when player 9 reads again.
    EXPECT_EQ(world.resource<postings::Postings>().board_visits, c.marks);
    EXPECT_TRUE(world.resource<UseFor>().boards.empty());
  }
}

// The counter is raised before it is stored: from 0xFFFFFFFF the first visit gets 0 and the second
// 1. A stamp of 0 is therefore a possible value, not a sign of no visit.
TEST(ReadBoards, CounterWraps) {
  ov_ecs::World world;
  world.insert_resource(postings::Postings{.visit_stamp = 0xFFFFFFFFu});
  world.insert_resource(UseFor{.boards = {{1, 0}, {2, 0}}});
  world.insert_resource(TradeData{two_boards()});
  ov_ecs::Schedule schedule("boards");
  schedule.add_systems(ov_ecs::system<&read_boards>());
  ASSERT_TRUE(schedule.initialize(world).has_value());
  schedule.run(world);
  EXPECT_EQ(world.resource<postings::Postings>().visit_stamp, 1u);
  EXPECT_EQ(world.resource<postings::Postings>().board_visits.at(1).stamp, 0u);
  EXPECT_EQ(world.resource<postings::Postings>().board_visits.at(2).stamp, 1u);
}

}  // namespace
}  // namespace ov_sim::systems::trade::sites
