#include "ov_world/chunk_queries.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_world::chunk_data {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> filled(float v) { return std::vector<float>(kGridCells, v); }

// Heights that rise 1 m per column and 0.5 m per row.
std::vector<float> sloped() {
  std::vector<float> h(kGridCells);
  for (std::size_t r = 0; r < kGridSide; ++r) {
    for (std::size_t c = 0; c < kGridSide; ++c)
      h[r * kGridSide + c] = static_cast<float>(c) + 0.5f * static_cast<float>(r);
  }
  return h;
}

TEST(SampleGrid, InterpolatesClampsAndNeedsAFullGrid) {
  const auto h = sloped();
  EXPECT_EQ(sample_grid(h, 10.25f, 4.5f), 10.25f + 2.25f);
  EXPECT_EQ(sample_grid(h, 64, 64), 64.0f + 32.0f);  // the last cell, fraction 1
  EXPECT_EQ(sample_grid(h, -5, 100), 0.0f + 32.0f);
  EXPECT_FALSE(sample_grid(std::vector<float>(4224, 0), 1, 1).has_value());
  EXPECT_FALSE(sample_grid({}, 1, 1).has_value());
}

TEST(FloorAt, IsTheGroundOrTheCaveFloorBelowIt) {
  ChunkData d;
  EXPECT_FALSE(floor_at(d, 1, 1).has_value());  // no heights
  d.heights = filled(20);
  EXPECT_EQ(floor_at(d, 64, 3), 20.0f);  // clamped to the last column
  d.cave = CaveLayer{filled(kNaN), filled(kNaN)};
  d.cave->floor[10 * 65 + 10] = d.cave->floor[10 * 65 + 11] = d.cave->floor[11 * 65 + 10] =
      d.cave->floor[11 * 65 + 11] = 17;
  EXPECT_EQ(floor_at(d, 10.5f, 10.5f), 17.0f);
  EXPECT_EQ(floor_at(d, 11.5f, 10.5f), 20.0f);  // a corner of the cell lies outside the cave
  d.cave->floor[10 * 65 + 10] = 30;             // a cave floor above the ground does not lift it
  EXPECT_EQ(floor_at(d, 10, 10), 20.0f);
}

TEST(WaterAt, NeedsWaterAboveTheGround) {
  ChunkData d;
  d.heights = filled(10);
  EXPECT_FALSE(water_at(d, 1, 1).has_value());  // no water grid
  d.water = filled(kNaN);
  EXPECT_FALSE(water_at(d, 1, 1).has_value());  // all corners dry
  d.water[5 * 65 + 6] = 12;                     // one wet corner wets its whole cells
  EXPECT_EQ(water_at(d, 5.1f, 5.9f), 12.0f);
  EXPECT_EQ(water_at(d, 6.9f, 4.1f), 12.0f);
  EXPECT_FALSE(water_at(d, 7.5f, 5.5f).has_value());
  d.water[5 * 65 + 5] = 11;
  EXPECT_EQ(water_at(d, 5.5f, 5.5f), 12.0f);  // the highest wet corner
  d.water[0] = 9;
  EXPECT_FALSE(water_at(d, 0.5f, 0.5f).has_value());  // below the ground
  EXPECT_FALSE(water_at(d, 64, 5).has_value());       // outside, though floor_at answers there
  EXPECT_FALSE(water_at(d, -0.1f, 5).has_value());
  ChunkData dry = d;
  dry.heights.clear();
  EXPECT_FALSE(water_at(dry, 5.5f, 5.5f).has_value());
}

TEST(WaterAt, IsHiddenWhereACaveRunsBelowTheGround) {
  ChunkData d;
  d.heights = filled(10);
  d.water = filled(12);
  d.cave = CaveLayer{filled(kNaN), filled(kNaN)};
  for (std::size_t r = 20; r <= 21; ++r) {
    for (std::size_t c = 20; c <= 21; ++c) d.cave->floor[r * 65 + c] = 7;  // 3 m below the ground
  }
  EXPECT_EQ(floor_at(d, 20.5f, 20.5f), 7.0f);
  EXPECT_FALSE(water_at(d, 20.5f, 20.5f).has_value());
  EXPECT_EQ(water_at(d, 22.5f, 20.5f), 12.0f);  // the next cell lies outside the cave
  for (std::size_t r = 20; r <= 21; ++r) {
    for (std::size_t c = 20; c <= 21; ++c) d.cave->floor[r * 65 + c] = 10;  // cave floor at the ground
  }
  EXPECT_EQ(water_at(d, 20.5f, 20.5f), 12.0f);
}

}  // namespace
}  // namespace ov_world::chunk_data
