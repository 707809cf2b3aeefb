/*
 * Checks the far rock samplers, the tile reader and the steep-chunk mask on small tiles whose
 * results can be worked out by hand. The sampler tests fill a `FarRockTile` directly, while the
 * reader tests write a `FarRockFile` to bytes and pass them through `read_far_rock`, which also
 * builds the mask. The mask tests call `build_steep_mask` on a tile with a single tested slope,
 * and the query test sets mask bytes itself, so building and looking up are checked apart. Each
 * test makes its own tile and leaves nothing behind for the others.
 */
#include "ov_world/far_rock.hpp"

#include "ov_platform/sample/deflate.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ov_world::far_rock {
namespace {

// A 4 × 4 tile at (1000, -2000) whose height at (c, r) is 10c + 100r + 0.5 and whose kind is c + 4r.
FarRockTile make_tile() {
  FarRockTile tile;
  tile.side = 4;
  tile.origin = {1000, -2000};
  // Rows run in the outer loop so that each `push_back` lands at entry c + 4r, the order the
  // samplers index by. The kinds come out as 0 to 15, each naming one point. `steep` stays empty.
  for (std::uint64_t r = 0; r < 4; ++r) {
    for (std::uint64_t c = 0; c < 4; ++c) {
      tile.heights.push_back(static_cast<float>(10.0 * c + 100.0 * r + 0.5));
      tile.kinds.push_back(static_cast<std::uint8_t>(c + 4 * r));
    }
  }
  return tile;
}

// Undoes the samplers' step from world to grid, (x − origin) × 0.25. Fractions and values outside
// 0 to 3 are allowed and reach the clamping code.
double world_x(double c) { return 1000 + 4 * c; }
double world_z(double r) { return -2000 + 4 * r; }

// Points of the last column and row have no cell of their own: c = 3 is read from cell 2 with
// fraction 1, which must still give exactly the point's own height.
TEST(FarRockHeight, GridPointsGiveTheirOwnHeight) {
  const FarRockTile tile = make_tile();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(height_at(tile, world_x(c), world_z(r)), tile.heights[c + 4 * r]) << c << ", " << r;
    }
  }
}

TEST(FarRockHeight, BlendsInsideACellAndClampsOutsideTheGrid) {
  const FarRockTile tile = make_tile();
  // The heights are linear in c and r, so the blend is exact there.
  EXPECT_DOUBLE_EQ(height_at(tile, world_x(1.25), world_z(2.5)), 12.5 + 250 + 0.5);
  struct Case {
    const char* name;
    double x, z, height;
  };
  // In the last case u = 3.5 and v = 1e9 both clamp to 3, which is cell (2, 2) with both fractions
  // 1, the height of point (3, 3): 30 + 300 + 0.5 = 330.5.
  const Case cases[] = {
      {"west of the tile", world_x(-7), world_z(1), 100.5},
      {"north of the tile", world_x(2), world_z(-0.01), 20.5},
      {"east of the tile: last cell, fraction 1", world_x(9), world_z(0), 30.5},
      {"south-east beyond both edges", world_x(3.5), world_z(1e9), 330.5},
  };
  for (const Case& c : cases) EXPECT_EQ(height_at(tile, c.x, c.z), c.height) << c.name;
}

TEST(FarRockClass, TakesThePointAtTheLowCornerOfTheCell) {
  const FarRockTile tile = make_tile();
  struct Case {
    double u, v;
    std::uint8_t kind;
  };
  // Grid coordinates clamped to 0 .. 3, then floored: a point past the middle of its cell still reads the
  // cell's own corner.
  const Case cases[] = {
      {2.5, 0, 2}, {2.9999, 0, 2}, {3, 0, 3}, {0.5, 1.5, 4}, {-3, -3, 0}, {7, 7, 15}, {1.49, 2.51, 9}, {3.6, 0.9, 3},
  };
  // For {1.49, 2.51} the floors are 1 and 2, so the kind is 1 + 4 × 2 = 9; rounding to the nearest
  // point would give row 3 and kind 13. Unlike the height's cell, the index may reach the last
  // point, as {7, 7} does with 3 + 4 × 3 = 15.
  for (const Case& c : cases) EXPECT_EQ(class_at(tile, world_x(c.u), world_z(c.v)), c.kind) << c.u << ", " << c.v;
}

// With 15 heights, 15 / 4 = 3 is below the side of 4, so the tile is refused. The tile of one
// point has a full list, yet a side below 2 holds no cell to sample.
TEST(FarRockSamplerDeathTest, TilesThatAreNotWholeStopTheProgram) {
  FarRockTile tile = make_tile();
  tile.heights.pop_back();
  EXPECT_DEATH(height_at(tile, 1000, -2000), "far rock tile of side 4 with 15 entries");
  FarRockTile single;
  single.side = 1;
  single.heights = {1};
  single.kinds = {1};
  EXPECT_DEATH(class_at(single, 0, 0), "far rock tile of side 1");
}

using sample::FarRockFile;
using sample::write_far_rock;

// A sound 5 × 5 rock file at (-1024, 2048) rising 3 levels a column and 7 a row (a slope of about 1.9,
// steep for every kind that is tested), with kind c + r at point (c, r).
FarRockFile rock_file() {
  FarRockFile f;
  f.side = 5;
  f.origin = {-1024, 2048};
  // The range is 65,535 m over 65,535 steps, so one level is one metre. The slope is then hypot(6
  // / 8, 14 / 8), about 1.90, above the largest limit of 1.5. Inner points have kinds 2 to 6, so
  // none is of an exempt kind.
  f.lowest = -10;
  f.highest = 65525;
  for (std::uint16_t r = 0; r < 5; ++r) {
    for (std::uint16_t c = 0; c < 5; ++c) {
      f.levels.push_back(static_cast<std::uint16_t>(1000 + 3 * c + 7 * r));
      f.kinds.push_back(static_cast<std::uint8_t>(c + r));
    }
  }
  return f;
}

TEST(FarRockRead, RoundTripsHeightsKindsAndPlacement) {
  const FarRockFile f = rock_file();
  const auto tile = read_far_rock(write_far_rock(f));
  ASSERT_TRUE(tile) << tile.error();
  EXPECT_EQ(tile->side, 5u);
  EXPECT_EQ(tile->origin, f.origin);
  EXPECT_EQ(tile->kinds, f.kinds);
  ASSERT_EQ(tile->heights.size(), 25u);
  const float scale = (65525.0f - -10.0f) / 65535.0f;
  // Compared for exact equality, so the expected value is worked in `float` with the scale formed
  // first, then multiplied, then shifted.
  for (std::size_t k = 0; k < 25; ++k) EXPECT_EQ(tile->heights[k], f.levels[k] * scale + -10.0f) << k;
  // The inner points are steep; the one of column and row 3 reaches the mask's first chunk.
  std::vector<std::uint8_t> steep(256, 0);
  // Point (3, 3) also marks its neighbour (4, 4), which is the mask's origin. The other inner
  // points reach column or row 4 at most together with it, so no second byte is set.
  steep[0] = 1;
  EXPECT_EQ(tile->steep, steep);
  // What the reader accepts, the samplers take without stopping.
  EXPECT_EQ(height_at(*tile, -1024 + 8, 2048 + 4), tile->heights[2 + 5]);
  // The offsets of 8 m and 4 m are column 2 and row 1, whose kind is 2 + 1 = 3.
  EXPECT_EQ(class_at(*tile, -1024 + 8, 2048 + 4), 3);
}

TEST(FarRockRead, TilesOfOnePointOrNoneAreSoundAndHaveNoSteepChunks) {
  FarRockFile one;
  one.side = 1;
  one.origin = {512, -512};
  one.lowest = 10;
  one.highest = 20;
  one.levels = {65535};
  one.kinds = {4};
  const auto single = read_far_rock(write_far_rock(one));
  ASSERT_TRUE(single) << single.error();
  EXPECT_EQ(single->side, 1u);
  EXPECT_EQ(single->origin, one.origin);
  EXPECT_EQ(single->heights, std::vector<float>{20.0f});
  EXPECT_EQ(single->kinds, std::vector<std::uint8_t>{4});
  EXPECT_EQ(single->steep, std::vector<std::uint8_t>(256, 0));
  // Chunk (8, −8) starts at the tile's origin, but the mask starts 16 m further in: floor((512 −
  // 528) / 64) = −1, so the chunk lies outside it.
  EXPECT_EQ(single->steep_at(8, -8), 0);

  // With a side of 0 the body must be 3 × 0 = 0 bytes, and the reader accepts that as a tile
  // without points.
  FarRockFile none;
  none.side = 0;
  const auto empty = read_far_rock(write_far_rock(none));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->side, 0u);
  EXPECT_TRUE(empty->heights.empty());
  EXPECT_TRUE(empty->kinds.empty());
  EXPECT_EQ(empty->steep, std::vector<std::uint8_t>(256, 0));
}

TEST(FarRockRead, RefusesBadTilesWithTheirMessage) {
  const std::vector<std::uint8_t> good = write_far_rock(rock_file());
  // Changes one thing in a sound file, so that the check under test is the one that answers and
  // not an earlier one.
  auto with = [](auto change) {
    FarRockFile f = rock_file();
    change(f);
    return write_far_rock(f);
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  std::vector<Case> cases = {
      {"31 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 31), "31 bytes: shorter than a header"},
      {"wrong magic", good, "not a rock tile (no OVRK)"},
      {"version 3", with([](FarRockFile& f) { f.version = 3; }), "rock tile version 3; this engine reads 1"},
      {"spacing 2, all else sound", with([](FarRockFile& f) { f.spacing = 2; }), "points 2 m apart; expected 4"},
      {"4097 a side", with([](FarRockFile& f) { f.side = 4097; }), "4097 points a side"},
      {"no points, body of 75", with([](FarRockFile& f) { f.side = 0; }), "body of 75 bytes for 0 points"},
      {"one point, body of 75", with([](FarRockFile& f) { f.side = 1; }), "body of 75 bytes for 1 points"},
      {"4096 a side passes the side check", with([](FarRockFile& f) {
         // The limit itself is allowed. The false body size then stops the reader before it
         // inflates anything, so the case needs no body of 3 × 4096 × 4096 bytes.
         f.side = 4096;
         f.body_size = 5;
       }),
       "body of 5 bytes for 16777216 points"},
      {"body size one short", with([](FarRockFile& f) { f.body_size = 74; }), "body of 74 bytes for 25 points"},
      {"stream too short",
       with([](FarRockFile& f) { f.stream = ov_platform::sample::deflate_raw(std::vector<std::uint8_t>(70, 1)); }),
       "body is 70 bytes, expected 75"},
      {"stream too long",
       with([](FarRockFile& f) { f.stream = ov_platform::sample::deflate_raw(std::vector<std::uint8_t>(76, 1)); }),
       "inflating: more output than the declared size"},
  };
  // Turns the magic "OVRK" into "OVFK" in the finished bytes. The index is tied to the order of
  // the list above: a case put in front of it would be altered instead.
  cases[1].bytes[2] = 'F';
  for (const Case& c : cases) {
    const auto read = read_far_rock(c.bytes);
    // A file that is wrongly accepted becomes the text "read", so the failure shows which message
    // was expected.
    EXPECT_EQ(read ? std::string("read") : read.error(), c.message) << c.name;
  }
}

// A flat 40 × 40 tile of kind 7 (never tested) with one tested point (c, r) of `kind` whose east
// neighbour stands `rise` metres higher: its slope is rise / 8.
FarRockTile one_slope(std::uint64_t c, std::uint64_t r, std::uint8_t kind, float rise) {
  // Raising the east neighbour also tilts the points around it, but those are of kind 7 and are
  // skipped. Only point (c, r) can mark the mask, with gx = rise × 0.125 and gz = 0.
  FarRockTile tile;
  tile.side = 40;
  tile.heights.assign(40 * 40, 0.0f);
  tile.kinds.assign(40 * 40, 7);
  tile.kinds[c + 40 * r] = kind;
  tile.heights[c + 1 + 40 * r] = rise;
  tile.build_steep_mask();
  return tile;
}

TEST(FarRockSteepMask, MarksTheChunksAroundPointsSteeperThanTheirKindAllows) {
  // Zero is a real mask index, so "nothing marked" needs a value outside the range.
  constexpr int kNone = -1;
  struct Case {
    const char* name;
    std::uint64_t c, r;
    std::uint8_t kind;
    float rise;
    int marked;  // the one mask byte set, or none
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A slope equal to its limit does not count: 8 / 8 = 1.0 marks nothing for kind 4, 8.01 / 8
  // does. A marking point covers the points around it, less the four-point inset: column 21 covers
  // 20 to 22, mask columns 16 to 18, so byte 1; row 21 likewise gives byte 16. Column 3 reaches
  // column 4, the first one inside, while column 2 stops at 3.
  const Case cases[] = {
      {"kind 4 at slope 1.0", 6, 6, 4, 8.0f, kNone},
      {"kind 4 just above 1.0", 6, 6, 4, 8.01f, 0},
      {"kind 9 just above 1.0", 6, 6, 9, 8.01f, 0},
      {"kind 8 below 1.2", 6, 6, 8, 9.5f, kNone},
      {"kind 8 above 1.2", 6, 6, 8, 9.7f, 0},
      {"kind 0 at 1.5", 6, 6, 0, 12.0f, kNone},
      {"kind 0 above 1.5", 6, 6, 0, 12.1f, 0},
      {"kind 200 above 1.5", 6, 6, 200, 12.1f, 0},
      {"kind 7 never", 6, 6, 7, 1000.0f, kNone},
      {"kind 16 never", 6, 6, 16, 1000.0f, kNone},
      {"a NaN slope is steep", 6, 6, 4, nan, 0},
      {"column 3 reaches the first chunk's column 4", 3, 6, 4, 100.0f, 0},
      {"column 2 reaches nothing", 2, 6, 4, 100.0f, kNone},
      {"column 21 marks the second chunk along x", 21, 6, 4, 100.0f, 1},
      {"row 21 marks the second chunk along z", 6, 21, 4, 100.0f, 16},
  };
  // The whole mask is compared, so a byte set in the wrong chunk fails the case as much as a
  // missing one.
  for (const Case& c : cases) {
    std::vector<std::uint8_t> expected(256, 0);
    if (c.marked != kNone) expected[static_cast<std::size_t>(c.marked)] = 1;
    EXPECT_EQ(one_slope(c.c, c.r, c.kind, c.rise).steep, expected) << c.name;
  }
}

TEST(FarRockSteepMask, TilesOfFewerThanThreePointsASideMarkNothing) {
  FarRockTile tile = make_tile();
  // A slope is measured only at points with neighbours on all four sides, and a side of 2 has
  // none. The 1000 m step is therefore never looked at, but the mask still gets its 256 zero
  // bytes.
  tile.side = 2;
  tile.heights = {0, 1000, 0, 1000};
  tile.kinds = {0, 0, 0, 0};
  tile.build_steep_mask();
  EXPECT_EQ(tile.steep, std::vector<std::uint8_t>(256, 0));
}

TEST(FarRockSteepQuery, AnswersTheMaskByteOfChunksInsideTheTile) {
  // `steep_at` reads only the origin and the mask, so the tile needs no points.
  FarRockTile tile;
  tile.origin = {48, -80};  // the mask's first chunk is (1, -1)
  tile.steep.assign(256, 0);
  tile.steep[0] = 1;
  // Byte a + 16 b with a = 1 and b = 2 is chunk (1 + 1, −1 + 2) = (2, 1). Byte 255 is a = b = 15,
  // which is chunk (16, 14).
  tile.steep[1 + 16 * 2] = 1;
  tile.steep[255] = 1;
  struct Case {
    std::int32_t i, j;
    std::uint8_t steep;
  };
  // The last four cases lie one chunk past each edge of the mask in turn. For (17, −1), a is 16
  // and b is 0, which would fall on byte 16 of the next row if only the index were checked.
  const Case cases[] = {
      {1, -1, 1}, {2, 1, 1}, {16, 14, 1}, {2, -1, 0}, {17, -1, 0}, {0, -1, 0}, {1, -2, 0}, {1, 15, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tile.steep_at(c.i, c.j), c.steep) << c.i << ", " << c.j;
  FarRockTile unbuilt;  // no mask yet: nothing is steep
  EXPECT_EQ(unbuilt.steep_at(0, 0), 0);
}

}  // namespace
}  // namespace ov_world::far_rock
