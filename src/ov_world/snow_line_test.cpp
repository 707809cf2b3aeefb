/*
 * Tests the snow line file reader and the height query built on its grid. Files come from the
 * sample writer, which can also write headers and bodies that disagree, and the reader must refuse
 * those with exact texts. Query tests isolate the grid by subtracting a gridless line of the same
 * seed and base 0, since both carry identical noise at a point. The noise itself is checked for
 * its range, at two lattice points and for its dependence on the seed.
 */
#include "ov_world/snow_line.hpp"

#include "ov_world/sample/layer_writers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_world::snow {
namespace {

using sample::SnowLineFile;
using sample::write_snow_line;

TEST(SnowLineFile, RefusesBadFilesWithTheirText) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  std::vector<Case> cases;
  {
    // With side 0 the header alone is a complete 20-byte file, so cutting one byte tests the
    // length check and changing the first byte tests the magic separately.
    auto bytes = write_snow_line({.side = 0});
    cases.push_back({"19 bytes", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 19),
                     "not a snow line file (no OVSN)"});
    bytes[0] = 'o';
    cases.push_back({"magic", bytes, "not a snow line file (no OVSN)"});
  }
  cases.push_back({"version 2", write_snow_line({.version = 2, .side = 0}), "snow line file version 2; this reads 1"});
  cases.push_back({"version 0", write_snow_line({.version = 0, .side = 0}), "snow line file version 0; this reads 1"});
  // Side 2 needs 2 × 2 × 2 = 8 bytes of heights; three heights supply 6.
  cases.push_back({"one height short", write_snow_line({.side = 2, .heights = {1, 2, 3}}), "6 bytes for 2 x 2 points"});
  cases.push_back({"one height over", write_snow_line({.side = 1, .heights = {1, 2}}), "4 bytes for 1 x 1 points"});
  {
    auto bytes = write_snow_line({.side = 1, .heights = {1}});
    bytes.push_back(0);
    cases.push_back({"odd byte", bytes, "3 bytes for 1 x 1 points"});
  }
  // The smallest side for which 2 × side² passes 64 bits: 3037000500² is just above 2^63.
  cases.push_back({"size past 64 bits", write_snow_line({.side = 3037000500u, .heights = {5}}),
                   "2 bytes for 3037000500 x 3037000500 points"});
  cases.push_back({"largest side", write_snow_line({.side = 0xFFFFFFFFu, .heights = {}}),
                   "0 bytes for 4294967295 x 4294967295 points"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto grid = read_snow_line_file(c.bytes);
    ASSERT_FALSE(grid.has_value());
    EXPECT_EQ(grid.error(), c.error);
  }
}

TEST(SnowLineFile, ReadsTheGridItWasWritten) {
  // The origins are exact in f32 and the heights include both i16 limits, so the comparisons need
  // no tolerance.
  const auto grid = read_snow_line_file(
      write_snow_line({.cell = 250, .origin_x = -4000.5f, .origin_z = 12.0f, .side = 2, .heights = {900, -32768, 32767, 0}}));
  ASSERT_TRUE(grid.has_value()) << grid.error();
  EXPECT_EQ(grid->heights, (std::vector<float>{900, -32768, 32767, 0}));
  EXPECT_EQ(grid->cell, 250.0);
  EXPECT_EQ(grid->origin_x, -4000.5);
  EXPECT_EQ(grid->origin_z, 12.0);
  EXPECT_EQ(grid->side, 2u);
  const auto empty = read_snow_line_file(write_snow_line({.side = 0}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->heights.empty());
}

// Leaves side at 0, so the line is base plus noise until a grid is set.
SnowLine line_with(std::uint32_t seed, double base) {
  SnowLine line;
  line.base = base;
  line.seed = seed;
  return line;
}

// The 2 × 2 grid 1000, 1000 / 1200, 1200 with origin (0, 0) and cell 100.
SnowLine ramp_line(std::uint32_t seed) {
  // The base of 5000 lies far from the grid's heights, so a query that wrongly used it would miss
  // by thousands of metres.
  SnowLine line = line_with(seed, 5000.0);
  line.set_grid({.heights = {1000, 1000, 1200, 1200}, .origin_x = 0, .origin_z = 0, .cell = 100, .side = 2});
  return line;
}

TEST(SnowLine, GridPartIsBilinearAndClampedOntoTheGrid) {
  const SnowLine line = ramp_line(9);
  const SnowLine plain = line_with(9, 0.0);  // the same noise alone
  struct Case {
    const char* name;
    double x, z, grid;
  };
  // Heights change only along z. The centre is halfway between 1000 and 1200; (500, -500) clamps
  // to grid point (1, 0), and z = 1e7 clamps to the last row.
  const Case cases[] = {
      {"cell centre", 50, 50, 1100},
      {"east of the grid and north of it", 500, -500, 1000},
      {"south of the grid", 20, 1e7, 1200},
      {"on a point", 100, 100, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tolerance covers rounding, as the same noise is added to heights of different size.
    EXPECT_NEAR(line.line_at(c.x, c.z) - plain.line_at(c.x, c.z), c.grid, 1e-9);
  }
  EXPECT_EQ(line.base, 5000.0);  // kept for when the grid is taken away
}

TEST(SnowLine, WithoutAGridIsBasePlusNoiseOfAtMostTwentyMetres) {
  for (const std::uint64_t side : {0u, 1u}) {
    SCOPED_TRACE(side);
    SnowLine line = line_with(3, 1300.0);
    line.side = side;
    // A side of 1 has a height but no cell to interpolate in; 99999 would break the upper bound at
    // once if it were used.
    line.heights.assign(side, 99999.0f);
    double lowest = 1e9;
    double highest = -1e9;
    // Steps of 13.7 m and 7.3 m are well below the 70 m lattice spacing, and the walk crosses x =
    // 0 and z = 0, so negative cells are sampled too.
    for (int k = 0; k < 4000; ++k) {
      const double h = line.line_at(k * 13.7 - 20000.0, k * -7.3 + 500.0);
      lowest = std::min(lowest, h);
      highest = std::max(highest, h);
    }
    EXPECT_GE(lowest, 1280.0);
    EXPECT_LT(highest, 1320.0);
    EXPECT_GT(highest - lowest, 20.0);  // the noise does move the line
  }
}

TEST(SnowLine, NoiseOnALatticePointIsItsCornerValue) {
  // Corner values of seed 1 worked out from the hash by hand: (1, 2) gives 0.2680766230914742 and (-1, -3)
  // 0.2281973755452782, so the line there lies (q - 0.5) × 40 off its base.
  const SnowLine line = line_with(1, 0.0);
  // 70 / 70 = 1 and 140 / 70 = 2 leave no fraction, so only the first corner counts. The next
  // point does the same with negative indices.
  EXPECT_NEAR(line.line_at(70.0, 140.0), -9.276935076341033, 1e-12);
  EXPECT_NEAR(line.line_at(-70.0, -210.0), -10.872104978188872, 1e-12);
}

TEST(SnowLine, SeedChangesTheNoiseButNotTheGrid) {
  const SnowLine a = ramp_line(1);
  const SnowLine b = ramp_line(2);
  const SnowLine na = line_with(1, 0.0);
  const SnowLine nb = line_with(2, 0.0);
  // (35, 61) lies between lattice points, where all four corners contribute to the noise.
  EXPECT_NE(a.line_at(35.0, 61.0), b.line_at(35.0, 61.0));
  EXPECT_NEAR(a.line_at(35.0, 61.0) - na.line_at(35.0, 61.0), b.line_at(35.0, 61.0) - nb.line_at(35.0, 61.0), 1e-9);
  EXPECT_EQ(a.line_at(35.0, 61.0), a.line_at(35.0, 61.0));
}

TEST(SnowLine, CellSizeZeroGivesAFiniteLine) {
  // A file may say cell 0: every grid coordinate is then infinite or NaN and must still land on the grid.
  SnowLine line = line_with(4, 0.0);
  // With four different heights, the result tells which grid point was chosen. At (10, 10) both
  // coordinates are 0 / 0, NaN, and take point (0, 0); at (30, 30) both are +infinity and clamp to
  // (1, 1), height 1300.
  line.set_grid({.heights = {1000, 1100, 1200, 1300}, .origin_x = 10, .origin_z = 10, .cell = 0, .side = 2});
  for (const auto& [x, z] : {std::pair{10.0, 10.0}, {-5.0, 10.0}, {30.0, 30.0}, {10.0, 40.0}}) {
    SCOPED_TRACE(::testing::Message() << x << ", " << z);
    EXPECT_TRUE(std::isfinite(line.line_at(x, z)));
  }
  EXPECT_NEAR(line.line_at(10.0, 10.0) - line_with(4, 0.0).line_at(10.0, 10.0), 1000.0, 1e-9);
  EXPECT_NEAR(line.line_at(30.0, 30.0) - line_with(4, 0.0).line_at(30.0, 30.0), 1300.0, 1e-9);
}

TEST(SnowLineDeath, GridShorterThanItsSideStops) {
  // The fields are set directly to break the invariant: side 3 needs 9 heights and gets 8. The
  // fatal stop ends the process, hence a death test.
  SnowLine line;
  line.side = 3;
  line.heights.assign(8, 0.0f);
  EXPECT_DEATH((void)line.line_at(0.0, 0.0), "snow line of side 3 with 8 heights");
}

}  // namespace
}  // namespace ov_world::snow
