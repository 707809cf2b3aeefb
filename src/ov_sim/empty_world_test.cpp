/*
 * Checks that the empty world gives the same flat answers wherever and however it is asked, and
 * that it leaves nothing behind: caller lists come back empty, chunks are released and a circle
 * passed in is forgotten. Two tables cover the cave arithmetic, first through `floor_height_with`
 * against height 0, then through `cave_span_from` with other ground heights. The last test puts
 * worlds into an `ov_ecs::World` and uses `CountedWorld` to see that replacing the ground destroys
 * the world held before.
 */
#include "ov_sim/empty_world.hpp"

#include "ov_ecs/ecs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace ov_sim {
namespace {

using ground::CaveHeights;
using ground::CaveSpan;
using ground::Circle;
using ground::Rect;
using ground::Surface;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EmptyWorld, IsAFlatPlainAtZeroEverywhere) {
  const EmptyWorld world;
  // Huge, tiny and infinite coordinates would show up in the result if a height were computed from
  // x and z; subtracting infinities, for one, gives NaN, which equals nothing.
  const double points[][2] = {{0, 0}, {1e300, -1e300}, {-4096.5, 77.25}, {-kInf, kInf}, {1e-300, 3e9}};
  for (const auto& p : points) {
    const double x = p[0];
    const double z = p[1];
    EXPECT_EQ(world.height_at(x, z), 0.0) << x << ", " << z;
    EXPECT_EQ(world.stand_height(x, z), 0.0);
    EXPECT_EQ(world.support_height(x, z, 5.0), 0.0);
    EXPECT_EQ(world.floor_height(x, z, std::nullopt), 0.0);
    // A body below the plain does not pull the floor down to it.
    EXPECT_EQ(world.floor_height(x, z, -3.0), 0.0);
  }
}

TEST(EmptyWorld, AnswersEveryQueryAsAnEmptyPlain) {
  const EmptyWorld world;
  EXPECT_EQ(world.cave_heights_at(1, 2), std::nullopt);
  EXPECT_FALSE(world.caves_near(1, 2, 1000));
  EXPECT_EQ(world.water_level_at(1, 2), std::nullopt);
  EXPECT_EQ(world.ground_class_at(1, 2), 0);
  EXPECT_EQ(world.second_class_at(1, 2), 0);
  EXPECT_EQ(world.raised_top_at(1, 2, std::nullopt), std::nullopt);
  EXPECT_TRUE(world.area_loaded(-1000, -1000, 1000, 1000));
  EXPECT_EQ(world.bounds(), std::nullopt);
  EXPECT_EQ(world.arena(), std::nullopt);
  EXPECT_EQ(world.cave_wall_clearance(1, 2, 3), 1.2);
  EXPECT_FALSE(world.bridge_blocks(0, 0, 5, 5, 1, true));
  EXPECT_EQ(world.room_at(1, 2, 3), std::nullopt);
  EXPECT_EQ(world.edge_margin(), 40.0);
  EXPECT_FALSE(world.near_way(1, 2));
  EXPECT_EQ(world.cave_span_near(1, 2), std::nullopt);
  EXPECT_EQ(world.cave_span_over(1, 2, 10), std::nullopt);
  EXPECT_EQ(world.cave_span(1, 2), std::nullopt);
  // The height comes back as given, above or below the plain and with or without a body.
  EXPECT_EQ(world.raise_by_deck(1, 2, 7.5, std::nullopt), 7.5);
  EXPECT_EQ(world.raise_by_deck(1, 2, -2.0, 1.0), -2.0);
  // Asked from 50 below the surface, where the plain itself is overhead: it does not count as a
  // roof, and `under_roof` agrees.
  EXPECT_EQ(world.roof_above(1, 2, -50), kInf);
  EXPECT_FALSE(world.under_roof(1, 2, -50));
  EXPECT_FALSE(world.open_water(1, 2));
  EXPECT_EQ(world.water_depth(1, 2, -10), 0.0);
  EXPECT_EQ(world.slope(1, 2, 0), 0.0);
  EXPECT_EQ(world.too_steep(1, 2, 0), (std::pair<bool, double>{false, 0.0}));
  EXPECT_EQ(world.arena_surface(0, 0), Surface::Ground);
  EXPECT_EQ(world.surface_at(0, -5, 0), Surface::Ground);
  EXPECT_TRUE(world.may_place(1e9, -1e9));
  EXPECT_FALSE(world.outside_bounds(1e9, -1e9, 0));
}

TEST(EmptyWorld, PointsAtOrBelowZeroAreInTheGround) {
  const EmptyWorld world;
  EXPECT_TRUE(world.in_ground(3, 0.0, 4));
  // Floating-point comparison treats -0.0 and 0.0 as equal, so negative zero is on the surface
  // too.
  EXPECT_TRUE(world.in_ground(3, -0.0, 4));
  EXPECT_TRUE(world.in_ground(3, -100, 4));
  EXPECT_FALSE(world.in_ground(3, 0.001, 4));
}

TEST(EmptyWorld, ListQueriesEmptyTheCallersList) {
  const EmptyWorld world;
  // The lists start with entries in them, since a query that left its list alone would pass
  // unnoticed with an empty one.
  std::vector<ground::Solid> solids(2);
  solids[1].id = 8;
  std::vector<ground::Segment> segments{{.x0 = 0, .z0 = 0, .x1 = 1, .z1 = 1, .id = 9}};
  std::vector<ground::DoorHit> doors{{.owner = 7u, .room_key = 4}};
  std::vector<ground::Chest> chests(2);
  const std::size_t capacity = solids.capacity();
  world.solids_near(1, 2, 100, solids);
  world.segments_near(0, 0, 100, segments);
  world.doors_near(1, 2, 3, 100, doors);
  world.chests_near(1, 2, 3, 100, chests);
  EXPECT_TRUE(solids.empty());
  EXPECT_TRUE(segments.empty());
  EXPECT_TRUE(doors.empty());
  EXPECT_TRUE(chests.empty());
  EXPECT_EQ(solids.capacity(), capacity);  // storage kept for the next query
}

TEST(EmptyWorld, TheCircleGivenToBoundsWithChangesNothing) {
  const EmptyWorld world;
  const Circle circle{10, 20, 30};
  EXPECT_EQ(world.bounds_with(circle), (std::pair<std::optional<Rect>, std::optional<Circle>>{std::nullopt, circle}));
  EXPECT_EQ(world.bounds_with(std::nullopt),
            (std::pair<std::optional<Rect>, std::optional<Circle>>{std::nullopt, std::nullopt}));
  EXPECT_EQ(world.bounds(), std::nullopt);
  EXPECT_EQ(world.arena(), std::nullopt);
  // Asks at the circle's own first two numbers, where a circle kept from the calls above would be
  // most likely to show.
  EXPECT_EQ(world.arena_surface(10, 20), Surface::Ground);
  EXPECT_EQ(world.surface_at(10, 0, 20), Surface::Ground);
}

TEST(EmptyWorld, ReleasesTheChunksItIsGiven) {
  EmptyWorld world;
  auto content = std::make_shared<int>(42);
  const std::weak_ptr<int> watch = content;
  // A handle that shares ownership of `content`: the world sees only the chunk type.
  ground::SharedChunk chunk(content, static_cast<const ov_world::chunk_data::ChunkData*>(nullptr));
  EXPECT_EQ(watch.use_count(), 2);
  // The handle is passed by value, so the count rises to 3 during the call and falls back to 2
  // when the parameter is destroyed.
  world.insert_chunk(chunk);
  EXPECT_EQ(watch.use_count(), 2);  // the world kept no share of its own
  content.reset();
  // After the reset `chunk` holds the only share. Moving it hands that share to the parameter, so
  // the int is freed by the time the call is over.
  world.insert_chunk(std::move(chunk));
  EXPECT_TRUE(watch.expired());  // it was the last holder
  world.remove_chunk(0, 0);
}

TEST(EmptyWorld, FloorWithKnownCaveHeightsIsWorkedOutAgainstZero) {
  struct Case {
    std::string_view name;
    std::optional<CaveHeights> cave;
    std::optional<double> body;
    double floor;
  };
  // Heights are floor, then ceiling. At -5 and 3 the ground at 0 lies between them, so the cave is
  // open and its floor counts for any body. At -5 and -1 the ground closes over it, and only a
  // body far enough below the ceiling gets -5: 0.06 under is enough, 0.02 is not. A floor at or
  // above the ground makes no cave, leaving 0.
  const Case cases[] = {
      {"no cave", std::nullopt, std::nullopt, 0.0},
      {"cave open to the sky", CaveHeights{-5, 3}, std::nullopt, -5.0},
      {"cave open to the sky, body above", CaveHeights{-5, 3}, 10.0, -5.0},
      {"cave under ground, no body", CaveHeights{-5, -1}, std::nullopt, 0.0},
      {"cave under ground, body in the cave", CaveHeights{-5, -1}, -3.0, -5.0},
      {"cave under ground, body just under the roof", CaveHeights{-5, -1}, -1.02, 0.0},
      {"cave under ground, body 0.06 under the roof", CaveHeights{-5, -1}, -1.06, -5.0},
      {"floor at the ground", CaveHeights{0, 3}, -3.0, 0.0},
      {"floor above the ground", CaveHeights{2, 3}, 1.0, 0.0},
  };
  const EmptyWorld world;
  for (const Case& c : cases) EXPECT_EQ(world.floor_height_with(1, 2, c.body, c.cave), c.floor) << c.name;
}

TEST(WorldAccess, CaveSpanFromHeightsAndAGroundHeight) {
  struct Case {
    std::string_view name;
    std::optional<CaveHeights> cave;
    double ground;
    std::optional<CaveSpan> span;
  };
  // The ceiling counts only when the ground is strictly above it; at or below the ceiling the cave
  // is open and the span reaches to infinity. Ground at or below the cave's floor gives no span.
  const Case cases[] = {
      {"no heights", std::nullopt, 2.0, std::nullopt},
      {"terrain above the ceiling", CaveHeights{-5, -1}, 2.0, CaveSpan{-5, -1}},
      {"terrain between floor and ceiling", CaveHeights{-5, -1}, -2.0, CaveSpan{-5, kInf}},
      {"terrain at the ceiling", CaveHeights{-5, -1}, -1.0, CaveSpan{-5, kInf}},
      {"terrain below the floor", CaveHeights{-5, -1}, -6.0, std::nullopt},
      {"terrain at the floor", CaveHeights{-5, -1}, -5.0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ground::WorldAccess::cave_span_from(c.cave, c.ground), c.span) << c.name;
}

// An empty world that counts how many of its kind are alive.
struct CountedWorld : EmptyWorld {
  // The counter belongs to the caller and has to outlive the world, because the destructor writes
  // to it.
  explicit CountedWorld(int* alive) : alive_(alive) { ++*alive_; }
  // The source of a move still runs its destructor and lowers the count, so the new object must
  // raise it. Without this, moving a world into place would leave the count too low.
  CountedWorld(CountedWorld&& other) noexcept : EmptyWorld(other), alive_(other.alive_) { ++*alive_; }
  ~CountedWorld() override { --*alive_; }
  // Differs from the 40 of `EmptyWorld`, so the margin tells which world is held.
  double edge_margin() const override { return 7.0; }
  int* alive_;
};

TEST(Ground, StartsEmptyAndInsertGroundReplacesAndFreesTheWorldHeldBefore) {
  ov_ecs::World world;
  world.insert_resource(ground::Ground::empty());
  EXPECT_EQ(world.resource<ground::Ground>()->edge_margin(), 40.0);
  EXPECT_EQ(world.resource<ground::Ground>()->height_at(-9, 9), 0.0);

  // Declared after `world`, so it is destroyed first; the counted world has to be replaced before
  // the test ends.
  int alive = 0;
  // The temporary is gone at the end of the statement, so a count of 1 is the world now held,
  // however many moves it took.
  ground::insert_ground(world, CountedWorld(&alive));
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(world.resource<ground::Ground>()->edge_margin(), 7.0);
  // Replacing the ground must destroy the counted world at once, which the next line sees as a
  // count of 0.
  ground::insert_ground(world, EmptyWorld());
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(world.resource<ground::Ground>()->edge_margin(), 40.0);
}

}  // namespace
}  // namespace ov_sim
