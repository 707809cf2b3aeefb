#include "ov_rules/discovery.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_rules::discovery {
namespace {

// A 10 × 10 grid of 10 m cells starting at −50 m, revealing 12 m around the player.
DiscoveryGrid small_grid(double radius = 12.0) { return make_discovery_grid(10, 10.0, -50.0, radius); }

TEST(Discovery, RevealsCellsWhoseCentresAreWithinTheRadiusRowByRow) {
  DiscoveryGrid grid = small_grid();
  // Standing on the corner shared by cells (4, 4), (4, 5), (5, 4), (5, 5): their centres lie 7.07 m away,
  // the next ring's centres at least 15.8 m.
  EXPECT_EQ(reveal_around(grid, 0.0, 0.0), 4u);
  EXPECT_EQ(grid.newly_seen, (std::vector<std::uint32_t>{44, 45, 54, 55}));
  EXPECT_TRUE(is_seen(grid, 0.1, 0.1));
  EXPECT_TRUE(is_seen(grid, -0.1, -9.9));
  EXPECT_FALSE(is_seen(grid, 10.1, 0.1));
  // Bit 44 is byte 5, bit 4.
  EXPECT_EQ(grid.seen[5] & 0x10, 0x10);
}

TEST(Discovery, RevealingTwiceAddsNothing) {
  DiscoveryGrid grid = small_grid();
  EXPECT_GT(reveal_around(grid, 3.0, -7.0), 0u);
  const auto seen = grid.newly_seen;
  EXPECT_EQ(reveal_around(grid, 3.0, -7.0), 0u);
  EXPECT_EQ(grid.newly_seen, seen);
}

TEST(Discovery, CornerWithARadiusBelowHalfACellRevealsNothing) {
  DiscoveryGrid grid = small_grid(4.9);
  EXPECT_EQ(reveal_around(grid, 0.0, 0.0), 0u);
  EXPECT_TRUE(grid.newly_seen.empty());
  // The radius is inclusive: a centre exactly at the radius is revealed.
  DiscoveryGrid exact = small_grid(5.0);
  EXPECT_EQ(reveal_around(exact, 0.0, 5.0), 2u);
  EXPECT_EQ(exact.newly_seen, (std::vector<std::uint32_t>{54, 55}));
}

TEST(Discovery, OutsideTheGridRevealsOnlyCellsInside) {
  DiscoveryGrid grid = small_grid();
  // 3 m west of the grid's west edge, level with the centre of row 0: only cell (0, 0) is close enough.
  EXPECT_EQ(reveal_around(grid, -53.0, -45.0), 1u);
  EXPECT_EQ(grid.newly_seen, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(reveal_around(grid, 500.0, 500.0), 0u);
  EXPECT_EQ(reveal_around(grid, -500.0, 0.0), 0u);
  EXPECT_EQ(reveal_around(grid, NAN, 0.0), 0u);
  EXPECT_FALSE(is_seen(grid, -51.0, -45.0));
  EXPECT_FALSE(is_seen(grid, -45.0, 50.0));
  EXPECT_FALSE(is_seen(grid, NAN, NAN));
  EXPECT_TRUE(is_seen(grid, -50.0, -50.0));
}

TEST(Discovery, AnEmptyGridRevealsNothing) {
  DiscoveryGrid grid = make_discovery_grid(0, 10.0, 0.0, 100.0);
  EXPECT_EQ(reveal_around(grid, 0.0, 0.0), 0u);
  EXPECT_FALSE(is_seen(grid, 0.0, 0.0));
}

TEST(Discovery, LargeRadiusRevealsTheWholeGridInCellOrder) {
  DiscoveryGrid grid = make_discovery_grid(3, 1.0, 0.0, 100.0);
  EXPECT_EQ(reveal_around(grid, 1.5, 1.5), 9u);
  EXPECT_EQ(grid.newly_seen, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(grid.seen, (std::vector<std::uint8_t>{0xFF, 0x01}));
}

TEST(DiscoveryDeathTest, ABitSetShorterThanTheGridStops) {
  DiscoveryGrid grid = small_grid();
  grid.seen.resize(3);
  EXPECT_DEATH(reveal_around(grid, 0.0, 0.0), "discovery grid: 3 bytes of seen bits for a side of 10 cells");
}

}  // namespace
}  // namespace ov_rules::discovery
