/*
 * Checks tile ranges on a table of rectangles and on pyramids without a usable size.
 */
#include "ov_world/map_tiles.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ov_world {
namespace {

TEST(MapTileRange, CoversTheRectangleClampedToTheLevelsTiles) {
  // Level 0 tiles span 512 m, 16 of them a side (8000 / 512 = 15.6, rounded up).
  const MapIndex map{.origin = -1000, .size = 8000, .mpp = 2, .levels = 5, .tile = 256};
  struct Case {
    std::string name;
    std::uint32_t level;
    std::array<double, 4> rect;  // x0, z0, x1, z1
    std::array<std::uint32_t, 4> tiles;
  };
  // In "inside", x = -489 is 511 m from the corner, still tile 0, while z = 24 is 1024 m from it,
  // exactly tile 2. Level 36 acts as level 4, whose 8192 m tile covers all 8000 m. In the NaN case
  // the two valid edges still count: x = 1000 gives 2000 / 512, tile 3, and z = 0 gives tile 1.
  const std::vector<Case> cases = {
      {"inside", 0, {-1000, -1000, -489, 24}, {0, 0, 0, 2}},
      {"a tile's far edge starts the next", 0, {-488, 0, -488, 0}, {1, 1, 1, 1}},
      {"wholly before the corner", 0, {-5000, -5000, -4000, -4000}, {0, 0, 0, 0}},
      {"wholly past the far edge", 0, {9000, 9000, 1e12, 1e12}, {15, 15, 15, 15}},
      {"level 2: 2048 m tiles, 4 a side", 2, {1100, 0, 7000, 7000}, {1, 3, 0, 3}},
      {"one tile covers everything", 4, {-1000, -1000, 7000, 7000}, {0, 0, 0, 0}},
      {"the level wraps at 32", 36, {-1000, -1000, 7000, 7000}, {0, 0, 0, 0}},
      {"NaN gives the first tile", 0, {NAN, 0, 1000, NAN}, {0, 3, 1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_tile_range(map, c.level, c.rect[0], c.rect[1], c.rect[2], c.rect[3]), c.tiles) << c.name;
  }
}

TEST(MapTileRange, AnEmptyPyramidStillHasOneTile) {
  // size 0 (or a NaN size) leaves n at its least, 1.
  for (const double size : {0.0, static_cast<double>(NAN)}) {
    const MapIndex map{.origin = 0, .size = size, .mpp = 1, .levels = 1, .tile = 256};
    // With one tile the highest index is 0, so even 1e9 is limited to it.
    EXPECT_EQ(map_tile_range(map, 0, 500, 500, 1e9, -1e9), (std::array<std::uint32_t, 4>{0, 0, 0, 0})) << size;
  }
}

}  // namespace
}  // namespace ov_world
