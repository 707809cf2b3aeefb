#include "ov_sim/systems/discovery.hpp"

#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_sim::systems::travel {
namespace {

using testing::ActsWorld;

TEST(Discovery, APlayerFindsAWaystoneWithinEightMetresOnEveryTenthTick) {
  struct Case {
    const char* name;
    double distance;
    std::uint64_t tick;
    std::uint8_t state;
    bool finds;
  };
  const Case cases[] = {
      {"8 m on tick 30", 8.0, 30, 0, true},
      {"8.01 m on tick 30", 8.01, 30, 0, false},
      {"8 m on tick 31", 8.0, 31, 0, false},
      {"tick 0 counts", 8.0, 0, 0, true},
      {"state 12 takes no part", 8.0, 30, 12, false},
      {"a downed player still finds", 8.0, 30, 11, true},
      {"so does a fallen one", 8.0, 30, 13, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActsWorld w;
    w.set_realm(ActsWorld::waystones({{100.0, 100.0}}));
    w.world.resource_mut<SimClock>().ticks = c.tick;
    const std::uint32_t knight = w.add_player(100.0, 100.0 + c.distance, fighting::Combat{.state = c.state});
    w.run<&discovery_system>();
    if (c.finds) {
      EXPECT_EQ(w.found().found, std::vector<std::uint32_t>{0});
      EXPECT_EQ(w.sent<WaystoneFound>(), (std::vector{WaystoneFound{knight, 0}}));
    } else {
      EXPECT_TRUE(w.found().found.empty());
      EXPECT_TRUE(w.sent<WaystoneFound>().empty());
    }
  }
}

TEST(Discovery, OfTwoPlayersAtOneWaystoneTheLowerIdFindsIt) {
  ActsWorld w;
  w.set_realm(ActsWorld::waystones({{0.0, 0.0}, {20.0, 0.0}}));
  const std::uint32_t first = w.add_player(1.0, 0.0);
  w.add_player(-1.0, 0.0);
  w.run<&discovery_system>();
  EXPECT_EQ(w.sent<WaystoneFound>(), (std::vector{WaystoneFound{first, 0}}));
  w.clear_events();
  w.run<&discovery_system>();
  EXPECT_TRUE(w.sent<WaystoneFound>().empty()) << "found once for the whole world";
}

// A realm with marks at 10 m east (a landmark), 12 m north (a waystone mark) and 100 m west (a landmark), and
// one place whose centre is the origin; a grid of 8 m cells with a 20 m reveal.
ActsWorld marked_world() {
  ActsWorld w;
  auto builder = ActsWorld::waystones({});
  const std::uint32_t landmark = builder.text("landmark");
  const std::uint32_t waystone = builder.text("waystone");
  builder.realm().sites = {{.x = 10.0, .z = 0.0, .kind = landmark},
                           {.x = 0.0, .z = 12.0, .kind = waystone},
                           {.x = -100.0, .z = 0.0, .kind = landmark}};
  builder.add_place(ov_realm::RealmPlace{.centre = {0.0, 0.0}, .radius = 50.0});
  w.set_realm(builder);
  world_data::Found& found = w.found();
  found.side = 32;
  found.cell = 8.0;
  found.origin = -128.0;
  found.radius = 20.0;
  found.explored.assign(32 * 32 / 8, 0);
  return w;
}

TEST(Discovery, MarksComingIntoViewAreAnnouncedOnceAndPlacesRecorded) {
  ActsWorld w = marked_world();
  w.add_player(0.0, 0.0);
  w.add_player(1.0, 0.0);
  w.run<&discovery_system>();
  EXPECT_EQ(w.sent<MarkFound>(), (std::vector{MarkFound{0}})) << "not the waystone mark, not the far one";
  EXPECT_EQ(w.found().discovered, (std::set<std::uint32_t>{0}));
  w.clear_events();
  w.found().discovered.clear();
  w.world.resource_mut<SimClock>().ticks = 10;
  w.run<&discovery_system>();
  EXPECT_TRUE(w.sent<MarkFound>().empty());
  EXPECT_TRUE(w.found().discovered.empty()) << "nothing newly revealed, places untouched";
}

std::size_t explored_cells(const world_data::Found& found) {
  std::size_t cells = 0;
  for (const std::uint8_t byte : found.explored) cells += static_cast<std::size_t>(std::popcount(byte));
  return cells;
}

// A knight riding across a large grid reveals far more cells than the list of recent cells keeps: the list
// holds every cell revealed until it passes its bound, then starts again from the overflow entry, which tells
// its reader to repaint from the grid, and its storage stops growing.
TEST(Discovery, TheRecentCellsStayBoundedAndSayWhenTheyOverflowed) {
  ActsWorld w = marked_world();
  world_data::Found& found = w.found();
  found.side = 256;
  found.origin = -1024.0;
  found.radius = 45.0;
  found.explored.assign(256 * 256 / 8, 0);
  const std::uint32_t knight = w.add_player(-1000.0, -1000.0);
  std::size_t before = 0;          // cells explored when the list last started again
  std::size_t overflows = 0;
  std::size_t capacity = 0;
  for (int run = 0; run < 160; ++run) {
    components::Body& body = *w.get<components::Body>(knight);
    body.x = -1000.0 + 100.0 * (run % 20);
    body.z = -1000.0 + 100.0 * (run / 20);
    w.world.resource_mut<SimClock>().ticks = 10u * static_cast<std::uint64_t>(run);
    w.run<&discovery_system>();
    const std::vector<std::uint32_t>& recent = w.found().recent;
    ASSERT_LE(recent.size(), world_data::kRecentCells);
    if (!recent.empty() && recent.front() == world_data::kRecentOverflow) {
      if (recent.size() == 1) {
        ++overflows;
        before = explored_cells(w.found());
      }
      EXPECT_EQ(recent.size() - 1, explored_cells(w.found()) - before) << "run " << run;
    } else {
      EXPECT_EQ(recent.size(), explored_cells(w.found())) << "run " << run;
    }
    if (overflows == 2) {
      if (capacity == 0) capacity = recent.capacity();
      EXPECT_EQ(recent.capacity(), capacity);
    }
  }
  EXPECT_GE(overflows, 2u);
}

}  // namespace
}  // namespace ov_sim::systems::travel
