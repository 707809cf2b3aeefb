#include "ov_world/far_rock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace ov_world::far_rock {
namespace {

// A 4 × 4 tile at (1000, -2000) whose height at (c, r) is 10c + 100r + 0.5 and whose kind is c + 4r.
FarRockTile make_tile() {
  FarRockTile tile;
  tile.side = 4;
  tile.origin = {1000, -2000};
  for (std::uint64_t r = 0; r < 4; ++r) {
    for (std::uint64_t c = 0; c < 4; ++c) {
      tile.heights.push_back(static_cast<float>(10.0 * c + 100.0 * r + 0.5));
      tile.kinds.push_back(static_cast<std::uint8_t>(c + 4 * r));
    }
  }
  return tile;
}

double world_x(double c) { return 1000 + 4 * c; }
double world_z(double r) { return -2000 + 4 * r; }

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
  const Case cases[] = {
      {"west of the tile", world_x(-7), world_z(1), 100.5},
      {"north of the tile", world_x(2), world_z(-0.01), 20.5},
      {"east of the tile: last cell, fraction 1", world_x(9), world_z(0), 30.5},
      {"south-east beyond both edges", world_x(3.5), world_z(1e9), 330.5},
  };
  for (const Case& c : cases) EXPECT_EQ(height_at(tile, c.x, c.z), c.height) << c.name;
}

TEST(FarRockClass, TakesTheNearestPointWithHalvesAwayFromZero) {
  const FarRockTile tile = make_tile();
  struct Case {
    double u, v;
    std::uint8_t kind;
  };
  const Case cases[] = {
      {2.5, 0, 3}, {2.4999, 0, 2}, {0.5, 1.5, 9}, {-3, -3, 0}, {7, 7, 15}, {1.49, 2.51, 13},
  };
  for (const Case& c : cases) EXPECT_EQ(class_at(tile, world_x(c.u), world_z(c.v)), c.kind) << c.u << ", " << c.v;
}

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

}  // namespace
}  // namespace ov_world::far_rock
