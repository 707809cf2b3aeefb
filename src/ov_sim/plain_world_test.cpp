#include "ov_sim/plain_world.hpp"

#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own keeps these helpers apart from the other tests built in the same unit.
namespace ov_sim::plain_world_cases {
namespace {

using ov_world::ChunkCoord;
using ov_world::sample::ChunkBytes;
using ov_world::sample::FileCollider;
using ov_world::sample::FileProp;
using ov_world::sample::PlainCollider;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint8_t kColliders = 8;
constexpr std::uint8_t kProps = 9;
constexpr std::uint8_t kDoor = 1;
constexpr std::uint8_t kDeck = 2;
constexpr std::uint8_t kChest = 4;

std::int32_t stored(double metres) { return static_cast<std::int32_t>(std::lround(metres * 256)); }

// A plain collider at chunk-local (x, z) metres; `delta` is its id step from the previous one.
PlainCollider solid(std::uint64_t delta, double x, double z, double radius) {
  return PlainCollider{.delta = delta, .x = stored(x), .z = stored(z), .r = static_cast<std::uint64_t>(stored(radius))};
}

// A collider carrying an edge along world x of `length` metres.
PlainCollider edge(std::uint64_t delta, double x, double z, double length) {
  PlainCollider c = solid(delta, x, z, 0.5);
  c.flags = 1u << 8;
  c.edge_a = 32767;
  c.edge_b = 0;
  c.edge_length = static_cast<std::uint64_t>(std::lround(length * 4096));
  return c;
}

// A door at chunk-local (x, y, z) with the given flag byte; owned by `owner` when it is given.
FileProp door(std::uint32_t id, double x, double y, double z, std::uint8_t flags, std::optional<std::uint32_t> owner) {
  ChunkBytes b;
  b.varint(owner.value_or(0)).u8(owner ? 1 : 0).zigzag(0).zigzag(0).u8(0).varint(0).varint(0).varint(0);
  b.u8(flags).zigzag(0).zigzag(0).u8(0).varint(0).u8(0);
  return FileProp{.kind = kDoor, .id = id, .x = stored(x), .y = stored(y), .z = stored(z), .payload = b.take()};
}

FileProp chest(std::uint32_t id, double x, double y, double z, std::uint8_t flag) {
  ChunkBytes b;
  b.u8(1).u8(0).varint(0).varint(0).u8(flag);
  return FileProp{.kind = kChest, .id = id, .x = stored(x), .y = stored(y), .z = stored(z), .payload = b.take()};
}

// A level span deck along world x centred at chunk-local (x, z), its top at `top`.
FileProp span_deck(std::uint32_t id, double x, double z, double half_length, double width, double top) {
  ChunkBytes b;
  b.u8(2).varint(static_cast<std::uint64_t>(stored(half_length))).varint(static_cast<std::uint64_t>(stored(width)));
  b.zigzag(stored(top)).zigzag(stored(top)).zigzag(0);
  return FileProp{.kind = kDeck, .id = id, .x = stored(x), .y = stored(top), .z = stored(z), .payload = b.take()};
}

// A chunk as the chunk reader makes it from a written file with these colliders and props.
ground::SharedChunk chunk(ChunkCoord c, std::vector<FileCollider> colliders, std::vector<FileProp> props = {}) {
  ov_world::sample::ChunkFile f;
  f.coord = c;
  if (!colliders.empty()) f.sections.push_back({kColliders, ov_world::sample::colliders_section(colliders, false)});
  if (!props.empty()) f.sections.push_back({kProps, ov_world::sample::props_section(props)});
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), c);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

std::int64_t id_of(const ground::DoorHit& d) { return d.door.id; }
template <class T>
std::int64_t id_of(const T& e) {
  return e.id;
}

template <class T>
std::vector<std::int64_t> ids(const std::vector<T>& list) {
  std::vector<std::int64_t> out;
  for (const T& e : list) out.push_back(id_of(e));
  return out;
}

std::vector<std::int64_t> solid_ids(const PlainWorld& world, double x, double z, double r) {
  std::vector<ground::Solid> out;
  world.solids_near(x, z, r, out);
  return ids(out);
}

TEST(PlainWorld, FindsSolidsWhoseCirclesOverlapOnceEachSortedById) {
  PlainWorld world;
  // Chunk (0, 0): id 5 just left of x = 64, id 7 on the corner of four 8 m cells, id 9 of radius 1 at (30, 10).
  world.insert_chunk(chunk({0, 0}, {solid(5, 63, 32, 0.5), solid(2, 8, 8, 2), solid(2, 30, 10, 1)}));
  // Chunk (1, 0): id 1 just right of x = 64, id 3 of radius 11 whose chunk border lies 12 m from (52, 56).
  world.insert_chunk(chunk({1, 0}, {solid(1, 1, 32, 0.5), solid(2, 0.5, 56, 11)}));
  struct Case {
    const char* name;
    double x, z, r;
    std::vector<std::int64_t> want;
  };
  const Case cases[] = {
      {"two chunks come back by id, not by chunk", 64, 32, 2, {1, 5}},
      {"a solid listed in four cells is returned once", 8, 8, 1, {7}},
      {"a centre exactly r + 1 away does not count", 33, 10, 2, {}},
      {"a centre r + 0.999 away counts", 32.999, 10, 2, {9}},
      {"a neighbour chunk 12 m away is searched", 52, 56, 2, {3}},
      {"nothing overlaps", 20, 50, 1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(solid_ids(world, c.x, c.z, c.r), c.want) << c.name;
}

TEST(PlainWorld, ListQueriesEmptyTheCallersListFirst) {
  PlainWorld world;
  world.insert_chunk(chunk({0, 0}, {solid(1, 10, 10, 1)}));
  std::vector<ground::Solid> out(1);
  world.solids_near(100, 100, 1, out);
  EXPECT_TRUE(out.empty());
  std::vector<ground::Segment> segments{ground::Segment{.id = 99}};
  world.segments_near(100, 100, 1, segments);
  EXPECT_TRUE(segments.empty());
}

TEST(PlainWorld, FindsSegmentsWithinReachInclusively) {
  PlainWorld world;
  // id 2 runs from (10, 10) to (14, 10); id 4 has coinciding ends at (40, 40).
  world.insert_chunk(chunk({0, 0}, {edge(2, 10, 10, 4), edge(2, 40, 40, 0), solid(1, 12, 12, 1)}));
  struct Case {
    const char* name;
    double x, z, r;
    std::vector<std::int64_t> want;
  };
  const Case cases[] = {
      {"passing exactly r away counts", 12, 13, 3, {2}},
      {"just out of reach", 12, 13, 2.99, {}},
      {"beyond the end, measured to the end point", 17, 10, 3, {2}},
      {"a point segment is tested as a point", 43, 40, 3, {4}},
      {"a point segment out of reach", 43.01, 40, 3, {}},
  };
  std::vector<ground::Segment> out;
  for (const Case& c : cases) {
    world.segments_near(c.x, c.z, c.r, out);
    EXPECT_EQ(ids(out), c.want) << c.name;
  }
  world.segments_near(12, 13, 3, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ((std::array{out[0].x0, out[0].z0, out[0].x1, out[0].z1}), (std::array<double, 4>{10, 10, 14, 10}));
  EXPECT_EQ(out[0].id, 2);
  // The collider it comes from travels with it whole.
  EXPECT_EQ(out[0].collider.id, 2u);
  ASSERT_TRUE(out[0].collider.edge.has_value());
  EXPECT_EQ(out[0].collider.edge->length, 4.0);
}

TEST(PlainWorld, FindsDoorsAndChestsWithinReach) {
  PlainWorld world;
  world.insert_chunk(chunk({0, 0}, {},
                           {door(8, 10, 1.5, 10, 0, 77), door(3, 10, 1.75, 10, 0, std::nullopt),
                            door(4, 10, 0, 10, 0b010, std::nullopt), door(5, 10, 0, 10, 0b100, std::nullopt),
                            door(6, 10, 0, 11, 0b001, std::nullopt), chest(9, 20, 2.375, 20, 0),
                            chest(10, 20, 2.5, 20, 0), chest(11, 20, 0, 20, 1), chest(12, 20, 0, 21, 0)}));
  std::vector<ground::DoorHit> doors;
  world.doors_near(10, 0, 10, 2, doors);
  // 3 is 1.75 m up; 4 and 5 have flag bit 1 or 2 set; bit 0 does not hide a door.
  EXPECT_EQ(ids(doors), (std::vector<std::int64_t>{6, 8}));
  ASSERT_EQ(doors.size(), 2u);
  EXPECT_EQ(doors[1].owner, 77u);
  EXPECT_EQ(doors[0].owner, std::nullopt);
  EXPECT_FALSE(doors[1].flag);
  world.doors_near(10, 0, 10, 0.5, doors);
  EXPECT_EQ(ids(doors), (std::vector<std::int64_t>{8}));

  std::vector<ground::Chest> chests;
  world.chests_near(20, 0, 20, 1, chests);
  // 10 is 1.7 m above the point 0.8 m over the feet; 11 carries a flag.
  EXPECT_EQ(ids(chests), (std::vector<std::int64_t>{9, 12}));
  world.chests_near(20, 0, 20, 0.99, chests);
  EXPECT_EQ(ids(chests), (std::vector<std::int64_t>{9}));
}

TEST(PlainWorld, SpanDecksBlockPassingUnderAndSteppingOff) {
  PlainWorld world;
  // A deck along x from (22, 32) to (42, 32), 4 m wide, its top at 5.
  world.insert_chunk(chunk({0, 0}, {}, {span_deck(1, 32, 32, 10, 4, 5)}));
  struct Case {
    const char* name;
    double x0, z0, x1, z1, y;
    bool under;
    bool want;
  };
  const Case cases[] = {
      {"2.9 m under the deck", 30, 20, 32, 32, 2.1, true, true},
      {"3.1 m under the deck", 30, 20, 32, 32, 1.9, true, false},
      {"under it without the check", 30, 20, 32, 32, 2.1, false, false},
      {"0.3 m beside the deck counts as under", 30, 20, 32, 34.3, 2.1, true, true},
      {"stepping off the side at deck height", 32, 32, 32, 34.1, 5, false, true},
      {"the same move 1.2 m below the deck", 32, 32, 32, 34.1, 3.8, false, false},
      {"walking along the deck", 30, 32, 34, 32, 5, false, false},
      {"past the deck's end", 32, 32, 43, 34.1, 5, false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(world.bridge_blocks(c.x0, c.z0, c.x1, c.z1, c.y, c.under), c.want) << c.name;
}

TEST(PlainWorld, StepsOntoDecksAtMostSixTenthsAboveTheFeet) {
  PlainWorld world;
  world.insert_chunk(chunk({0, 0}, {}, {span_deck(1, 32, 32, 10, 4, 5)}));
  // The plain world's decks are never storeys: a cap leaves them as they are.
  EXPECT_EQ(world.raised_top_at(32, 32, 0.0), 5.0);
  EXPECT_EQ(world.support_height(32, 32, 5.0 - 0.6), 5.0);
  EXPECT_EQ(world.support_height(32, 32, 5.0 - 0.61), 0.0);
  EXPECT_EQ(world.raise_by_deck(32, 32, 0, std::nullopt), 5.0);
  EXPECT_EQ(world.raise_by_deck(32, 32, 0, 4.3), 0.0);
  EXPECT_EQ(world.stand_height(32, 32), 0.0);
}

TEST(PlainWorld, RemovedChunksLeaveNoObstacles) {
  PlainWorld world;
  world.insert_chunk(chunk({0, 0}, {solid(1, 10, 10, 1)}, {door(2, 10, 0, 10, 0, std::nullopt)}));
  EXPECT_EQ(solid_ids(world, 10, 10, 1), (std::vector<std::int64_t>{1}));
  world.remove_chunk(0, 0);
  EXPECT_TRUE(solid_ids(world, 10, 10, 1).empty());
  std::vector<ground::DoorHit> doors;
  world.doors_near(10, 0, 10, 1, doors);
  EXPECT_TRUE(doors.empty());
  EXPECT_FALSE(world.area_loaded(0, 0, 1, 1));
}

TEST(PlainWorld, AnswersTheEdgeCasesWithNoChunkLoaded) {
  const PlainWorld world(ov_world::terrain::Bounds{0, 0, 1000, 1000}, ov_world::terrain::Arena{500, 500, 50});
  EXPECT_EQ(world.height_at(10, 10), 0.0);
  EXPECT_EQ(world.support_height(10, 10, 3), 0.0);
  EXPECT_FALSE(world.area_loaded(0, 0, 10, 10));
  EXPECT_TRUE(world.area_loaded(0, 0, -70, 10));
  EXPECT_TRUE(world.may_place(40, 960));
  EXPECT_FALSE(world.may_place(39.5, 500));
  EXPECT_EQ(world.surface_at(10, 0, 10), ground::Surface::Ground);
  EXPECT_EQ(world.surface_at(520, 0, 510), ground::Surface::Arena);
  EXPECT_FALSE(world.outside_bounds(1000, 0, 0));
  EXPECT_TRUE(world.outside_bounds(1000.5, 0, 0));
  EXPECT_FALSE(world.too_steep(10, 10, 0).first);
  EXPECT_EQ(world.room_at(1, 2, 3), std::nullopt);
  EXPECT_EQ(world.edge_margin(), 40.0);
}

TEST(PlainWorld, LoadedAreasAreLoadedChunkByChunk) {
  PlainWorld world;
  for (std::int32_t j = 0; j < 2; ++j) {
    for (std::int32_t i = 0; i < 2; ++i) world.insert_chunk(chunk({i, j}, {}));
  }
  EXPECT_TRUE(world.area_loaded(1, 1, 127, 127));
  EXPECT_FALSE(world.area_loaded(1, 1, 128, 127));
  EXPECT_FALSE(world.area_loaded(-1e308, -1e308, 1e308, 1e308));
}

TEST(PlainWorld, ExtremeQueriesStayInsideTheIndexes) {
  PlainWorld world;
  world.insert_chunk(chunk({0, 0}, {solid(1, 10, 10, 1), edge(1, 20, 20, 2)},
                           {door(3, 10, 0, 10, 0, std::nullopt), chest(4, 10, 0, 10, 0)}));
  world.insert_chunk(chunk({-1, -1}, {solid(7, 10, 10, 1)}));
  const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308, 0, 10};
  std::vector<ground::Solid> solids;
  std::vector<ground::Segment> segments;
  std::vector<ground::DoorHit> doors;
  std::vector<ground::Chest> chests;
  for (const double x : values) {
    for (const double r : values) {
      world.solids_near(x, 10, r, solids);
      world.segments_near(x, 10, r, segments);
      world.doors_near(x, 0, 10, r, doors);
      world.chests_near(x, 0, 10, r, chests);
      world.bridge_blocks(x, x, r, r, x, true);
      world.area_loaded(x, x, r, r);
      world.caves_near(x, r, r);
    }
  }
  // A huge radius reaches every loaded chunk; the edge's collider is a solid too.
  EXPECT_EQ(solid_ids(world, 0, 0, 1e308), (std::vector<std::int64_t>{1, 2, 7}));
}

constexpr std::size_t kSide = 65;

// A chunk at (0, 0) with a cave corridor along z: cave samples (floor 0, roof 3) in columns 10 to 14, so the
// open cells are columns 10 to 13. The terrain stands 10 m high up to column 14 and drops to 0 beyond, where
// the corridor opens onto low ground.
ground::SharedChunk corridor_chunk(std::optional<double> water = std::nullopt) {
  ov_world::sample::ChunkFile f;
  if (water) f.water = std::vector<std::optional<std::int32_t>>(kSide * kSide, stored(*water));
  f.coord = {0, 0};
  std::vector<std::int32_t> heights(kSide * kSide);
  std::vector<std::optional<std::pair<std::int32_t, std::int32_t>>> cave(kSide * kSide);
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) {
      heights[c + kSide * r] = c < 14 ? stored(10) : 0;
      if (c >= 10 && c <= 14) cave[c + kSide * r] = std::pair{0, stored(3)};
    }
  }
  f.heights = heights;
  f.sections.push_back({2, ov_world::sample::cave_section(cave)});
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

TEST(PlainWorld, CaveWallsAreSolidAroundTheCorridor) {
  PlainWorld world;
  world.insert_chunk(corridor_chunk());
  // Open terrain far from caves: open at once, even under a 10 m cliff one cell away.
  EXPECT_EQ(world.cave_wall_clearance(40.5, 30.5, 0), 1.2);
  EXPECT_EQ(world.cave_wall_clearance(14.5, 30.5, 0), 1.2);
  // The corridor's middle cells have only cave around them.
  EXPECT_EQ(world.cave_wall_clearance(11.5, 30.5, 0), 1.2);
  EXPECT_EQ(world.cave_wall_clearance(12.5, 30.5, 0), 1.2);
  // Half a metre from the wall at column 9: within 0.5 of the cell distance.
  const double beside = world.cave_wall_clearance(10.5, 30.5, 0);
  EXPECT_GE(beside, 0.0);
  EXPECT_LE(beside, 1.0);
  // Deep in the rock with no cave neighbour.
  const double rock = world.cave_wall_clearance(5.5, 30.5, 0);
  EXPECT_GE(rock, -1.7);
  EXPECT_LE(rock, -0.7);
  // In the wall cell next to the corridor: negative, within 0.5 of minus the distance to the cave.
  const double wall = world.cave_wall_clearance(9.75, 30.5, 0);
  EXPECT_GE(wall, -0.75);
  EXPECT_LE(wall, 0.25);
  // The same points are the same every time.
  EXPECT_EQ(world.cave_wall_clearance(10.5, 30.5, 0), beside);
}

TEST(PlainWorld, CaveWallsAreFeltOnlyFromTheEightNeighbouringCells) {
  PlainWorld world;
  world.insert_chunk(corridor_chunk());
  // 1.05 m from the rock of column 9, but the rock is two cells away: nothing is felt.
  EXPECT_EQ(world.cave_wall_clearance(11.05, 30.5, 0), 1.2);
  // 0.05 m further, in the cell beside the rock, the wall is felt.
  EXPECT_LT(world.cave_wall_clearance(10.95, 30.5, 0), 1.2);
  // Feet high enough that the rock above column 9 stands less than 1.2 m over them: no wall.
  EXPECT_EQ(world.cave_wall_clearance(10.5, 30.5, 9.0), 1.2);
}

TEST(PlainWorld, PointsOffTheCellsGetTheClearanceOfBareGround) {
  PlainWorld world;
  world.insert_chunk(corridor_chunk());
  struct Case {
    const char* name;
    double x, z, y;
    double want;
  };
  const Case cases[] = {
      {"a NaN coordinate, feet on the ground", kNaN, 30.5, 0, 1.2},
      {"a NaN coordinate, feet 5 m under the ground", 30.5, kNaN, -5, -1.2},
      {"an infinite coordinate", kInf, 30.5, 0, 1.2},
      {"past the cells' range", -1e300, 1e300, -5, -1.2},
      {"a NaN height", kNaN, kNaN, kNaN, 1.2},
  };
  for (const Case& c : cases) EXPECT_EQ(world.cave_wall_clearance(c.x, c.z, c.y), c.want) << c.name;
}

// A chunk at (0, 0) whose ground rises by `per_column` metres a column and `per_row` a row.
ground::SharedChunk ramp_chunk(double per_column, double per_row) {
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  std::vector<std::int32_t> heights(kSide * kSide);
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c)
      heights[c + kSide * r] = stored(per_column * static_cast<double>(c) + per_row * static_cast<double>(r));
  }
  f.heights = heights;
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

TEST(PlainWorld, SlopeIsTheLengthOfTheGroundsGradient) {
  struct Case {
    const char* name;
    double per_column, per_row;
    double slope;
    bool too_steep;
  };
  const Case cases[] = {
      {"flat ground", 0, 0, 0, false},
      {"rising along z only", 0, 0.5, 0.5, false},
      {"falling along x counts as rising", -0.75, 0, 0.75, false},
      {"45 degrees is not too steep", 1, 0, 1, false},
      {"both axes add as a vector", 1, 0.75, 1.25, true},
  };
  for (const Case& c : cases) {
    PlainWorld world;
    world.insert_chunk(ramp_chunk(c.per_column, c.per_row));
    EXPECT_NEAR(world.slope(20.5, 30.5, 0), c.slope, 1e-9) << c.name;
    EXPECT_EQ(world.too_steep(20.5, 30.5, 0).first, c.too_steep) << c.name;
  }
}

TEST(PlainWorld, SlopeInACaveFollowsTheCaveFloor) {
  PlainWorld world;
  world.insert_chunk(corridor_chunk());
  // Where the corridor runs out under the falling rock face: a body in the cave walks its flat floor; a body
  // above the roof walks the face, which falls 10 m over a metre.
  EXPECT_EQ(world.slope(13.5, 30.5, 0), 0.0);
  EXPECT_NEAR(world.slope(13.5, 30.5, 20), 10.0, 1e-9);
  EXPECT_TRUE(world.too_steep(13.5, 30.5, 20).first);
}

TEST(PlainWorld, CaveSearchLendsTheNeighbouringMetresHeights) {
  PlainWorld world;
  world.insert_chunk(corridor_chunk());
  const ground::CaveHeights corridor{0, 3};
  EXPECT_EQ(world.cave_span_near(12.5, 30.5), corridor);
  // 0.3 m past the cave grid's edge, on open low ground: the neighbour's heights.
  EXPECT_EQ(world.cave_span_near(14.3, 30.5), corridor);
  EXPECT_EQ(world.cave_heights_at(14.3, 30.5), std::nullopt);
  // Two metres past it no neighbour has a sample; a NaN point finds nothing.
  EXPECT_EQ(world.cave_span_near(16.5, 30.5), std::nullopt);
  EXPECT_EQ(world.cave_span_near(kNaN, 30.5), std::nullopt);
  EXPECT_EQ(world.cave_span_near(30.5, kNaN), std::nullopt);
  // A body in the corridor stands on the cave floor; on the rock above it, on the terrain.
  EXPECT_EQ(world.floor_height(12.5, 30.5, 0.0), 0.0);
  EXPECT_EQ(world.floor_height(12.5, 30.5, 10.0), 10.0);
  EXPECT_EQ(world.roof_above(12.5, 30.5, 0.0), 3.0);
  EXPECT_FALSE(world.in_ground(12.5, 1.0, 30.5));
  EXPECT_TRUE(world.in_ground(12.5, 5.0, 30.5));
  EXPECT_FALSE(world.may_place(30, 30));
}

// The cave search keeps its last answer for the next question at the same point: a changed world, a copy
// changed apart from its source, or another world must never be given it.
TEST(PlainWorld, TheCaveSearchAnswersForTheWorldAsItIsNow) {
  const ground::CaveHeights corridor{0, 3};
  PlainWorld world;
  world.insert_chunk(corridor_chunk());
  EXPECT_EQ(world.cave_span_near(12.5, 30.5), corridor);
  world.remove_chunk(0, 0);
  EXPECT_EQ(world.cave_span_near(12.5, 30.5), std::nullopt);
  EXPECT_EQ(world.floor_height(12.5, 30.5, 0.0), 0.0);
  world.insert_chunk(corridor_chunk());
  EXPECT_EQ(world.cave_span_near(12.5, 30.5), corridor);
  PlainWorld copy = world;
  EXPECT_EQ(copy.cave_span_near(12.5, 30.5), corridor);
  copy.remove_chunk(0, 0);
  EXPECT_EQ(copy.cave_span_near(12.5, 30.5), std::nullopt);
  EXPECT_EQ(world.cave_span_near(12.5, 30.5), corridor);
  EXPECT_EQ(copy.cave_span_near(12.5, 30.5), std::nullopt);
  // A world made where another stood, asked at once, answers for itself.
  {
    auto first = std::make_unique<PlainWorld>();
    first->insert_chunk(corridor_chunk());
    EXPECT_EQ(first->cave_span_near(12.5, 30.5), corridor);
    first.reset();
    const auto second = std::make_unique<PlainWorld>();
    EXPECT_EQ(second->cave_span_near(12.5, 30.5), std::nullopt);
  }
  // The roof and the floor read the same kept search.
  EXPECT_EQ(world.floor_height(12.5, 30.5, 0.0), 0.0);
  EXPECT_EQ(world.roof_above(12.5, 30.5, 0.0), 3.0);
  EXPECT_EQ(copy.roof_above(12.5, 30.5, 0.0), std::numeric_limits<double>::infinity());
}

TEST(PlainWorld, ExtremeCaveQueriesStayInsideTheCells) {
  PlainWorld world;
  world.insert_chunk(corridor_chunk());
  const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308, 2147483647.5, -2147483648.5, 12.5};
  for (const double x : values) {
    for (const double z : values) {
      for (const double y : {0.0, -5.0, kNaN, kInf, -kInf}) {
        const double clearance = world.cave_wall_clearance(x, z, y);
        EXPECT_GE(clearance, -1.7) << x << ", " << z << ", " << y;
        EXPECT_LE(clearance, 1.2) << x << ", " << z << ", " << y;
      }
      world.cave_span_near(x, z);
      world.slope(x, z, 0);
      world.support_height(x, z, 0);
      world.may_place(x, z);
    }
  }
}

TEST(PlainWorld, WaterOverACaveColumnIsNeitherOpenNorDeep) {
  PlainWorld world;
  world.insert_chunk(corridor_chunk(12));
  EXPECT_TRUE(world.open_water(40.5, 30.5));
  EXPECT_EQ(world.water_depth(40.5, 30.5, 0), 12.0);
  EXPECT_EQ(world.surface_at(40.5, 0, 30.5), ground::Surface::OpenWater);
  EXPECT_FALSE(world.open_water(12.5, 30.5));
  EXPECT_EQ(world.water_depth(12.5, 30.5, 0), 0.0);
  EXPECT_EQ(world.surface_at(12.5, 0, 30.5), ground::Surface::Ground);
  // Depth is measured from what carries the body, not from the body's feet.
  EXPECT_EQ(world.water_depth(40.5, 30.5, 20), 12.0);
}

// The typical town chunk as the reader makes it, at `c`.
ground::SharedChunk typical(ChunkCoord c) {
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(c)), c);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

TEST(PlainWorld, CellFlagsChangeNoAnswerOfTheCaveSearch) {
  // A corridor running through chunk (0, 0) into the town chunk above it (caves on both sides of the border),
  // and the corridor alone with no neighbour loaded.
  PlainWorld joined;
  joined.insert_chunk(corridor_chunk());
  joined.insert_chunk(typical({0, 1}));
  PlainWorld alone;
  alone.insert_chunk(corridor_chunk());
  // Each metre is sampled at its edges, a hair inside them and across its middle; the walk runs 3 m past the
  // loaded chunks on every side.
  const double fractions[] = {0.0, 1e-9, 0.13, 0.5, 0.87, 1 - 1e-9};
  for (const PlainWorld* world : {&joined, &alone}) {
    int caves = 0;
    int none = 0;
    for (int c = -3; c < 67; ++c) {
      for (int r = -3; r < 131; ++r) {
        for (const double fx : fractions) {
          for (const double fz : fractions) {
            const double x = c + fx;
            const double z = r + fz;
            const std::optional<ground::CaveHeights> fast = world->cave_span_near(x, z);
            ASSERT_EQ(fast, world->cave_span_searched(x, z)) << x << ", " << z;
            ++(fast ? caves : none);
          }
        }
      }
    }
    EXPECT_GT(caves, 10000);
    EXPECT_GT(none, 10000);
  }
}

// The town chunk without its cave layer, at `c`.
ground::SharedChunk typical_without_caves(ChunkCoord c) {
  ov_world::sample::ChunkFile file = ov_world::sample::typical_chunk(c);
  std::erase_if(file.sections, [](const auto& section) { return section.first == 2; });
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(file), c);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

TEST(PlainWorld, PlainPatchesHoldAtEveryPointTheyCover) {
  // The corridor under the town chunk (both with caves, the town with decks), a cave-free town beside the
  // corridor, and the town alone on an arena whose dais stands in the middle of the chunk.
  struct Case {
    const char* name;
    PlainWorld world;
    double x_end;  // the walk covers x in -2 .. x_end and z in -2 .. z_end
    double z_end;
  };
  std::vector<Case> cases;
  cases.push_back({"corridor and town", PlainWorld{}, 66, 130});
  cases.back().world.insert_chunk(corridor_chunk());
  cases.back().world.insert_chunk(typical({0, 1}));
  cases.push_back({"corridor and a cave-free town", PlainWorld{}, 130, 66});
  cases.back().world.insert_chunk(corridor_chunk());
  cases.back().world.insert_chunk(typical_without_caves({1, 0}));
  cases.push_back({"town on an arena", PlainWorld{std::nullopt, ov_world::terrain::Arena{32, 20, 40}}, 66, 66});
  cases.back().world.insert_chunk(typical_without_caves({0, 0}));
  // Rectangles start on every metre of every other row, on its edge, a hair inside it or at its middle; each
  // is checked at 9 points: its corners, the middles of its edges and its centre.
  const double fractions[] = {0.0, 1e-9, 0.5, 1 - 1e-9};
  const double sizes[] = {0.0, 2.6};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlainWorld& world = c.world;
    int given = 0;
    int refused = 0;
    int under_caves = 0;
    std::array<int, 2> by_caves{};
    for (int col = -2; col < c.x_end; ++col) {
      for (int row = -2 + (col & 1); row < c.z_end; row += 2) {
        const double x0 = col + fractions[static_cast<std::size_t>(row & 3)];
        const double z0 = row + fractions[static_cast<std::size_t>(col & 3)];
        for (const double size : sizes) {
          const double x1 = x0 + size;
          const double z1 = z0 + size * 0.7;
          const double reach = 1.0 + size;
          const std::optional<ground::PlainPatch> patch = world.plain_patch(x0, z0, x1, z1, reach);
          if (!patch) {
            ++refused;
            continue;
          }
          ++given;
          ++by_caves[patch->caves ? 1 : 0];
          ASSERT_TRUE(patch->covers(x0, z0, x1, z1, reach));
          std::array<std::array<double, 3>, 9> points{};
          for (int i = 0; i < 9; ++i) {
            const double x = x0 + (x1 - x0) * (i % 3) / 2.0;
            const double z = z0 + (z1 - z0) * (i / 3) / 2.0;
            const double h = world.height_at(x, z);
            points[static_cast<std::size_t>(i)] = {x, z, h};
            const std::string at = std::to_string(x) + ", " + std::to_string(z);
            if (patch->clear_above == -kInf) {
              ASSERT_EQ(world.cave_span_near(x, z), std::nullopt) << at;
              ASSERT_EQ(world.cave_heights_at(x, z), std::nullopt) << at;
            } else {
              ++under_caves;
            }
            ASSERT_EQ(world.raised_top_at(x, z, std::nullopt), std::nullopt) << at;
            // Feet clear of the caves, or NaN, stand on the terrain with no roof above; so does the terrain.
            const double clear = std::fmax(patch->clear_above, h - 1);
            for (const double y : {clear, clear + 0.7, h, kNaN}) {
              ASSERT_EQ(world.floor_height(x, z, y), h) << at << " feet " << y;
              ASSERT_EQ(world.roof_above(x, z, y), kInf) << at << " feet " << y;
              ASSERT_FALSE(world.under_roof(x, z, y)) << at << " feet " << y;
            }
            ASSERT_LE(h, patch->top + ground::kPatchSlack) << at;
            for (const double r : {0.0, reach / 2, reach}) ASSERT_EQ(world.caves_near(x, z, r), patch->caves) << at;
          }
          for (const auto& [px, pz, ph] : points) {
            for (const auto& [qx, qz, qh] : points) {
              const double run = std::sqrt((px - qx) * (px - qx) + (pz - qz) * (pz - qz));
              ASSERT_LE(ph - qh, patch->slope * run + ground::kPatchSlack);
              if (pz == qz) {
                ASSERT_LE(ph - qh, patch->slope_x * std::fabs(px - qx) + ground::kPatchSlack);
              }
              if (px == qx) {
                ASSERT_LE(ph - qh, patch->slope_z * std::fabs(pz - qz) + ground::kPatchSlack);
              }
            }
          }
        }
      }
    }
    EXPECT_GT(given, 1500);
    EXPECT_GT(refused, 200);
    if (c.name != std::string("town on an arena")) {
      EXPECT_GT(by_caves[1], 500);
    }
    // The town's cave runs under its ground: rectangles over it are plain for feet above its roof.
    if (c.name == std::string("corridor and town")) {
      EXPECT_GT(under_caves, 1000);
    }
  }
}

TEST(PlainWorld, PlainPatchesRefuseWhatTheyCannotVouchFor) {
  PlainWorld world;
  world.insert_chunk(corridor_chunk());
  const double kBig = 1e7;
  struct Case {
    const char* name;
    std::array<double, 5> rect;  // x0, z0, x1, z1, reach
  };
  const Case cases[] = {
      {"an empty rectangle", {40, 40, 39, 41, 1}},
      {"a NaN corner", {40, 40, kNaN, 41, 1}},
      {"a negative reach", {40, 40, 41, 41, -1}},
      {"a NaN reach", {40, 40, 41, 41, kNaN}},
      {"two chunks", {62, 40, 66, 41, 1}},
      {"no chunk loaded", {-5, 40, -3, 41, 1}},
      {"the corridor's open cells", {11, 40, 12, 41, 1}},
      {"the closed cell beside the corridor", {14.2, 40, 14.4, 41, 1}},
      {"the chunk's border cells", {62.5, 40, 63.9, 41, 1}},
      {"far from the origin", {kBig, kBig, kBig + 1, kBig + 1, 1}},
  };
  for (const Case& c : cases) {
    const auto [x0, z0, x1, z1, reach] = c.rect;
    EXPECT_EQ(world.plain_patch(x0, z0, x1, z1, reach), std::nullopt) << c.name;
  }
  // Two metres from the corridor's last open cell the ground is plain, with caves near.
  const std::optional<ground::PlainPatch> beyond = world.plain_patch(16.0, 40, 18.5, 41, 3);
  ASSERT_TRUE(beyond.has_value());
  EXPECT_TRUE(beyond->caves);
  EXPECT_EQ(beyond->top, 0.0);
  EXPECT_EQ(beyond->slope, 0.0);
}

TEST(PlainWorld, WithoutCavesTheSearchFindsNothing) {
  PlainWorld world;
  world.insert_chunk(chunk({0, 0}, {solid(1, 10, 10, 1)}));
  EXPECT_EQ(world.cave_span_near(12.5, 30.5), std::nullopt);
  EXPECT_EQ(world.cave_wall_clearance(12.5, 30.5, 0), 1.2);
  EXPECT_TRUE(world.may_place(30, 30));
}

TEST(PlainWorld, InstallsAsTheGround) {
  ov_ecs::World ecs;
  ground::insert_ground(ecs, PlainWorld(ov_world::terrain::Bounds{0, 0, 64, 64}, std::nullopt));
  EXPECT_EQ(ecs.resource<ground::Ground>()->bounds(), (ground::Rect{0, 0, 64, 64}));
}

}  // namespace
}  // namespace ov_sim::plain_world_cases
