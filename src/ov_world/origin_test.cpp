/*
 * Runs `move_origin` through a real schedule, once per table case and then along a simulated walk.
 * The table checks the resource and the log records together, so a move without its log line, or a
 * log line without a move, fails.
 */
#include "ov_world/origin.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_world::origin {
namespace {

struct OriginCase {
  std::string name;
  std::array<double, 3> from;  // the origin before the run
  std::vector<WorldPos> foci;  // the entities marked as focus
  RenderOrigin after;
  std::vector<std::string> records;
};

TEST(MoveOrigin, JumpsToTheFocusChunkCornerOnlyPast1024MetresOnTheGround) {
  // At (800, 800) the ground distance is about 1131 m, and 800 / 64 = 12.5 floors to chunk 12,
  // corner 768. At x = -1500.5 the quotient is about -23.4, which floors to -24 and gives -1536;
  // rounding toward zero would give -1472.
  const std::vector<OriginCase> cases = {
      {"exactly 1024 m stays", {0, 0, 0}, {{1024, 0, 0}}, {{0, 0, 0}, 0}, {}},
      {"1024.001 m moves",
       {0, 0, 0},
       {{1024.001, 0, 0}},
       {{1024, 0, 0}, 1},
       {"INFO ov_world::origin: render origin moved to (1024.0, 0.0, 0.0)"}},
      {"neither axis past 1024 but the ground distance is", {0, 0, 0}, {{800, 0, 800}}, {{768, 0, 768}, 1}, {"INFO ov_world::origin: render origin moved to (768.0, 0.0, 768.0)"}},
      {"negative coordinates floor", {0, 0, 0}, {{-1500.5, 20, 700}}, {{-1536, 0, 640}, 1}, {"INFO ov_world::origin: render origin moved to (-1536.0, 0.0, 640.0)"}},
      {"height plays no part", {0, 0, 0}, {{0, 5000, 0}}, {{0, 0, 0}, 0}, {}},
      {"measured from the current origin", {19200, 0, 19200}, {{19200 + 1000, 0, 19200 - 200}}, {{19200, 0, 19200}, 0}, {}},
      {"the log line's corner",
       {0, 0, 0},
       {{19230.5, -3, 19263.9}},
       {{19200, 0, 19200}, 1},
       {"INFO ov_world::origin: render origin moved to (19200.0, 0.0, 19200.0)"}},
      {"no focus", {0, 0, 0}, {}, {{0, 0, 0}, 0}, {}},
      {"two foci", {0, 0, 0}, {{5000, 0, 0}, {6000, 0, 0}}, {{0, 0, 0}, 0}, {}},
  };
  for (const OriginCase& c : cases) {
    // Logger and world are new for each case, so no records or foci carry over.
    ov_platform::testing::CapturingLogger logger;
    ov_ecs::World world;
    world.insert_resource(RenderOrigin{c.from, 0});
    for (const WorldPos& at : c.foci) world.spawn(streaming::StreamFocus{}, at);
    ov_ecs::Schedule schedule("origin");
    schedule.add_systems(ov_ecs::system<move_origin>());
    schedule.run(world);
    EXPECT_EQ(world.resource<RenderOrigin>(), c.after) << c.name;
    EXPECT_EQ(logger.records(), c.records) << c.name;
  }
}

TEST(MoveOrigin, MovesAboutOnceEvery1024MetresOfAWalkAndWrapsItsCount) {
  ov_ecs::World world;
  // Starts the count at its highest value, so the first move has to wrap it.
  world.insert_resource(RenderOrigin{{0, 0, 0}, 0xFFFF'FFFFu});
  const ov_ecs::Entity focus = world.spawn(streaming::StreamFocus{}, WorldPos{});
  ov_ecs::Schedule schedule("origin");
  schedule.add_systems(ov_ecs::system<move_origin>());
  std::vector<double> stops;
  std::uint32_t moves = 0xFFFF'FFFFu;
  // In steps of 10 m the moves happen at x = 1030, 2050 and 3080, the first positions more than
  // 1024 m from the origins 0, 1024 and 2048. The next would need x above 4096, past the end of
  // the walk.
  for (double x = 0; x <= 4000; x += 10) {
    world.get_mut<WorldPos>(focus)->x = x;
    schedule.run(world);
    if (world.resource<RenderOrigin>().moves != moves) {
      moves = world.resource<RenderOrigin>().moves;
      stops.push_back(world.resource<RenderOrigin>().origin[0]);
    }
  }
  EXPECT_EQ(stops, (std::vector<double>{1024, 2048, 3072}));
  EXPECT_EQ(moves, 2u);  // the first move wrapped the count to 0
}

}  // namespace
}  // namespace ov_world::origin
