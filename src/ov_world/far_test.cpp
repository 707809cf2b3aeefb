/*
 * Builds far terrain files with the sample writers, reads them back through `read_far_terrain` and
 * compares the result with the values that went in. The first tests cover decoding: full round
 * trips, wrapping height residuals, empty grids and the exact message of each refused file. The
 * height tests then query `height_at` on small grids whose answers can be worked out by hand. The
 * last test needs no file: it calls `far_tile_helper` on a tile grid filled in directly.
 */
#include "ov_world/far.hpp"

#include "ov_platform/sample/deflate.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ov_world::far {
namespace {

using sample::FarTerrainFile;
using sample::sample_far_terrain;
using sample::write_far_terrain;

// Success becomes the text "read", which matches no expected message, so a bad file that is
// accepted shows up as a plain mismatch and `error()` is called only on a failed read.
std::string error_of(const std::vector<std::uint8_t>& bytes) {
  const auto read = read_far_terrain(bytes);
  return read ? std::string("read") : read.error();
}

TEST(FarTerrainRead, RoundTripsEveryPlaneAndHeaderValue) {
  // The sides differ, so a reader that swaps columns and rows cannot pass.
  FarTerrainFile f = sample_far_terrain(5, 3);
  f.spacing = 32;
  f.lowest = -100;
  f.highest = 555;
  const auto read = read_far_terrain(write_far_terrain(f));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->columns, 5u);
  EXPECT_EQ(read->rows, 3u);
  EXPECT_EQ(read->spacing, 32u);
  EXPECT_EQ(read->origin, f.origin);
  EXPECT_EQ(read->fine_origin, f.fine_origin);
  // Levels span the range from lowest to highest in 65535 steps, so level 0 is -100 and level
  // 65535 about 555. The comparisons below are exact, which means the reader has to arrive at the
  // same rounded floats as this formula.
  const float scale = (555.0f - -100.0f) / 65535.0f;
  ASSERT_EQ(read->heights.size(), 15u);
  for (std::size_t k = 0; k < 15; ++k) {
    EXPECT_EQ(read->heights[k], static_cast<float>(f.levels[k]) * scale + -100.0f) << k;
    EXPECT_EQ(read->colours[k], (std::array<std::uint8_t, 3>{f.red[k], f.green[k], f.blue[k]})) << k;
    EXPECT_EQ(read->quarter_values[k], f.quarters[k] * 0.25f) << k;
    EXPECT_EQ(read->water[k], f.water[k]) << k;
    EXPECT_EQ(read->snow_line[k], static_cast<float>(f.snow[k]) - 1000.0f) << k;
  }
}

TEST(FarTerrainRead, ResidualSumsWrapAndRowsStartFromThePointAbove) {
  // Levels 65535 then 1 store the residuals 65535 and 2, whose sum wraps; the second row's first point
  // builds on the first row's first point, not on the last point of the row before.
  FarTerrainFile f = sample_far_terrain(3, 2);
  // The 7 that opens the second row is stored as 8, because 65535 + 8 wraps to 7. A reader that
  // carried on from 40000 would get 40008 instead.
  f.levels = {65535, 1, 40000, 7, 9, 11};
  // A range of 0 to 65535 makes the scale exactly 1, so the heights equal the levels without
  // rounding.
  f.lowest = 0;
  f.highest = 65535;
  ASSERT_EQ(sample::far_residuals(f.levels, 3)[2], 2);  // the second residual's low byte
  const auto read = read_far_terrain(write_far_terrain(f));
  ASSERT_TRUE(read) << read.error();
  const std::vector<float> expected = {65535, 1, 40000, 7, 9, 11};
  EXPECT_EQ(read->heights, expected);
}

TEST(FarTerrainRead, AnEmptyGridReadsAndAnswersZeroEverywhere) {
  // The point count is zero in all three shapes, though one side may not be. `height_at` must then
  // answer without touching the empty height list.
  for (const auto& [columns, rows] : {std::pair{0u, 0u}, std::pair{0u, 5u}, std::pair{7u, 0u}}) {
    FarTerrainFile f;
    f.columns = columns;
    f.rows = rows;
    const auto read = read_far_terrain(write_far_terrain(f));
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(read->heights.empty());
    EXPECT_EQ(read->height_at(10, -3), 0.0f);
  }
}

TEST(FarTerrainRead, RefusesBadFilesWithTheirMessage) {
  // The 16 points take 9 bytes each, which is where the 144 in the messages below comes from.
  const FarTerrainFile sound = sample_far_terrain(4, 4);
  const std::vector<std::uint8_t> good = write_far_terrain(sound);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // Each call changes a fresh copy of the sound file, so a case carries its own fault and none
  // from the cases before it.
  auto with = [&](auto change) {
    FarTerrainFile f = sound;
    change(f);
    return write_far_terrain(f);
  };
  std::vector<Case> cases = {
      {"43 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 43), "43 bytes: shorter than a header"},
      {"empty", {}, "0 bytes: shorter than a header"},
      {"wrong magic", good, "not a far terrain file (no OVFR)"},
      {"version 2", with([](FarTerrainFile& f) { f.version = 2; }), "far file version 2; this engine reads 1"},
      {"body size one short", with([](FarTerrainFile& f) { f.body_size = 143; }), "body of 143 bytes for 16 points"},
      {"body over 64 MiB", with([](FarTerrainFile& f) { f.body_size = (64u << 20) + 9; }),
       "body of 67108873 bytes for 16 points"},
      // 7,456,541 points at 9 bytes is 67,108,869 bytes: one point past the limit.
      {"one point too many", with([](FarTerrainFile& f) {
         // The declared size agrees with the grid here, so the limit alone has to refuse it. One
         // point fewer would need 67,108,860 bytes, just under the 67,108,864 of 64 MiB.
         f.columns = 7456541;
         f.rows = 1;
         f.body_size = 67108869;
       }),
       "body of 67108869 bytes for 7456541 points"},
      // 2,650,836,059 × 1,546,408,895 points at 9 bytes each is 13 modulo 2^64: a product that wraps would
      // pass this header and allocate billions of points.
      {"9 × N wraps to the body size", with([](FarTerrainFile& f) {
         // The point count itself still fits in 64 bits; only the multiplication by 9 passes 2^64,
         // twice over, and leaves 13. The message therefore can show the true count.
         f.columns = 2650836059u;
         f.rows = 1546408895u;
         f.body_size = 13;
       }),
       "body of 13 bytes for 4099276460824344805 points"},
      {"stream too short",
       with([](FarTerrainFile& f) { f.stream = ov_platform::sample::deflate_raw(std::vector<std::uint8_t>(100, 0)); }),
       "body is 100 bytes, expected 144"},
      {"stream too long",
       with([](FarTerrainFile& f) { f.stream = ov_platform::sample::deflate_raw(std::vector<std::uint8_t>(145, 0)); }),
       "inflating: more output than the declared size"},
      {"stream cut", with([](FarTerrainFile& f) {
         // Uncut, this stream would inflate to the expected 144 bytes, so the missing half is the
         // sole reason for the refusal.
         f.stream = ov_platform::sample::deflate_raw(std::vector<std::uint8_t>(144, 3));
         f.stream->resize(f.stream->size() / 2);
       }),
       "inflating: the stream ends early"},
  };
  // Turns the magic of the "wrong magic" row into OVFK. The row is found by its position, so a
  // case inserted above it would shift the damage onto another row.
  cases[2].bytes[3] = 'K';
  for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), c.message) << c.name;
}

// A 3 × 3 grid at (100, 200), 10 m apart, whose height at (c, r) is c + 10 r.
FarTerrain linear_grid() {
  FarTerrainFile f = sample_far_terrain(3, 3);
  f.origin = {100, 200};
  f.spacing = 10;
  f.lowest = 0;
  f.highest = 65535;
  // Levels run row by row: index 5 is column 2 of row 1, and holds 2 + 10 = 12.
  f.levels = {0, 1, 2, 10, 11, 12, 20, 21, 22};
  return *read_far_terrain(write_far_terrain(f));
}

TEST(FarTerrainHeight, BlendsInsideAndClampsToTheEdgeOutside) {
  const FarTerrain grid = linear_grid();
  struct Case {
    const char* name;
    double x, z;
    float height;
  };
  // The point (115, 202.5) lies at column 1.5 and row 0.25, which gives 1.5 + 2.5 = 4. On the last
  // column there is no further column to blend with, and points outside take the nearest edge: 22
  // is the corner at column 2, row 2.
  const Case cases[] = {
      {"grid point", 110, 210, 11},
      {"inside a cell", 115, 202.5, 4},
      {"far west and north", -1e6, -1e6, 0},
      {"exactly on the last column", 120, 200, 2},
      {"beyond the south-east corner", 1e9, 1e9, 22},
      {"NaN point", std::nan(""), std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(grid.height_at(c.x, c.z), c.height) << c.name;
}

TEST(FarTerrainHeight, AOnePointGridAnswersItsHeightEverywhere) {
  FarTerrainFile f = sample_far_terrain(1, 1);
  f.levels = {300};
  f.lowest = 0;
  f.highest = 65535;
  const FarTerrain grid = *read_far_terrain(write_far_terrain(f));
  // A single point has no neighbour to form a cell with, so each query has to clamp on both axes.
  // Passing -x as z tries opposite directions together.
  for (const double x : {-1e9, 0.0, 1e9}) EXPECT_EQ(grid.height_at(x, -x), 300.0f) << x;
}

TEST(FarTileHelper, ListsTilesWithinReachNearestFirst) {
  // Tiles are 1024 m wide, so the grid covers x from -1024 to 2048 and z from 0 to 2048. Tile {0,
  // 0} ends at x = 0.
  const TileGrid grid{.origin_x = -1024, .origin_z = 0, .columns = 3, .rows = 2};
  using Tiles = std::vector<std::array<std::int32_t, 2>>;
  struct Case {
    const char* name;
    double x, z, reach;
    Tiles tiles;
  };
  // Distance is measured to the nearest part of a tile, borders included. From (-1000, 1000) the
  // four tiles lie 0, 24, 1000 and about 1000.3 m away, while column 2 starts 2024 m off and drops
  // out. From (-24, 1000), two tiles tie at 24 m and the lower column goes first; the diagonal
  // one, at about 33.9 m, is beyond the reach of 30.
  const Case cases[] = {
      {"inside a tile, reach 0", -500, 500, 0, {{0, 0}}},
      {"on a corner, reach 0: all four tiles, by column then row", 0, 1024, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"on a border, reach 0", 0, 500, 0, {{0, 0}, {1, 0}}},
      {"negative reach", -500, 500, -1, {}},
      {"NaN point", std::nan(""), 500, 1e9, {}},
      {"nearest first", -1000, 1000, 1100, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"equal distances by column", -24, 1000, 30, {{0, 0}, {0, 1}, {1, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(far_tile_helper(grid, c.x, c.z, c.reach), c.tiles) << c.name;
}

}  // namespace
}  // namespace ov_world::far
