/*
 * Tests the counter on its own, then the streaming's share of it through a real schedule. Each
 * streaming case describes a world, `run_count` builds it and runs the one system once, and the
 * count left over is compared with the case's number.
 */
#include "ov_world/settle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ov_world::settle {
namespace {

TEST(SettlePending, AddsSaturateAtTheTopAndNeverWrap) {
  struct Case {
    std::uint32_t start;
    std::uint64_t add;
    std::uint32_t after;
  };
  // In the second row a plain 32-bit sum would wrap to 4; in the fourth, cutting the add to 32
  // bits first would give 10.
  const Case cases[] = {
      {0, 1, 1},
      {4294967290u, 10, 4294967295u},
      {4294967295u, 1, 4294967295u},
      {5, 0x1'0000'0005ull, 4294967295u},  // an add past 32 bits counts as the most
      {0, 4294967295u, 4294967295u},
  };
  for (const Case& c : cases) {
    Pending p;
    // The start value goes in through `add` too, on a counter that begins at 0.
    p.add(c.start);
    p.add(c.add);
    EXPECT_EQ(p.get(), c.after) << c.start << " + " << c.add;
  }
}

// A world with the streaming's resources in a chosen state, ready for one run of `count_pending`.
struct CountCase {
  std::string name;
  bool menus_only = false;
  bool ready = true;
  std::uint32_t rings = 8;
  std::vector<ChunkCoord> made{};  // chunk entities already made
  std::size_t reads = 0;         // reads in flight
  std::vector<WorldPos> foci{};
  std::uint32_t expected = 0;
};

// Builds a fresh world on each call, so no count carries over between cases, and inserts each
// resource `count_pending` takes before the schedule runs.
std::uint32_t run_count(const CountCase& c) {
  ov_ecs::World world;
  world.insert_resource(MenusOnly{c.menus_only});
  world.insert_resource(streaming::StreamConfig{.rings = c.rings});
  streaming::ChunkCatalog catalog;
  if (c.ready) catalog.state = streaming::ChunkCatalog::Ready{};
  world.insert_resource(std::move(catalog));
  streaming::ChunkIndex index;
  // Default entities are enough here, since the count looks only at which coordinates are present.
  for (const ChunkCoord coord : c.made) index.chunks.emplace(coord, ov_ecs::Entity());
  // Distinct keys make the map's size equal `reads`.
  for (std::size_t k = 0; k < c.reads; ++k) index.pending.emplace(k, ov_ecs::Entity());
  world.insert_resource(std::move(index));
  world.insert_resource(Pending{});
  for (const WorldPos& at : c.foci) world.spawn(streaming::StreamFocus{}, at);
  ov_ecs::Schedule schedule("settle");
  schedule.add_systems(ov_ecs::system<count_pending>());
  schedule.run(world);
  return world.resource<Pending>().get();
}

TEST(CountPending, AddsTheCatalogueTheReadsAndTheMissingChunksOfTheSquare) {
  // This lies in chunk (0, 0), so the squares below are centred there.
  const WorldPos centre{.x = 32, .z = 32};
  // A square has (2 * rings + 1) squared chunks: 17 * 17 = 289 for the default 8 rings, and 1 for
  // none, giving 4 + 1 = 5. In the last case 3 of the 9 chunks are made and (5, 5) lies outside,
  // leaving 6. The first two cases also set reads, which must not be counted.
  const std::vector<CountCase> cases = {
      {.name = "menus only", .menus_only = true, .ready = false, .reads = 3, .foci = {centre}, .expected = 0},
      {.name = "catalogue not ready", .ready = false, .reads = 3, .foci = {centre}, .expected = 1},
      {.name = "nothing made yet", .reads = 2, .foci = {centre}, .expected = 2 + 289},
      {.name = "no focus: reads only", .reads = 2, .expected = 2},
      {.name = "two foci: reads only", .reads = 2, .foci = {centre, centre}, .expected = 2},
      {.name = "no rings", .rings = 0, .reads = 4, .foci = {centre}, .expected = 5},
      {.name = "made chunks and chunks outside the square",
       .rings = 1,
       .made = {{0, 0}, {1, 1}, {-1, 0}, {5, 5}},
       .foci = {centre},
       .expected = 6},
  };
  for (const CountCase& c : cases) EXPECT_EQ(run_count(c), c.expected) << c.name;
}

}  // namespace
}  // namespace ov_world::settle
