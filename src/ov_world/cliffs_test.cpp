#include "ov_world/cliffs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace ov_world::cliffs {
namespace {

CliffField flat_field() {
  return {[](double, double) { return 5.0; }, [](double, double) { return std::uint8_t{0}; }};
}

// Ground rising 2.5 m a metre to the east with a gentle swell along z: steep for every kind that pushes.
CliffField steep_field() {
  return {[](double x, double z) { return 2.5 * x + 4 * std::sin(z / 9); },
          [](double, double) { return std::uint8_t{0}; }};
}

// The steep ground with kind 7 from `wall` metres east of x = 100 on.
CliffField walled_field(double wall) {
  return {[](double x, double z) { return 2.5 * x + 4 * std::sin(z / 9); },
          [wall](double x, double) { return static_cast<std::uint8_t>(x >= 100 + wall ? 7 : 0); }};
}

TEST(CliffSample, PushesOnlyWithRoomToTheNearestGroundThatNeverPushes) {
  struct Case {
    const char* name;
    CliffField field;
    double most;  // the largest push allowed
  };
  const Case cases[] = {
      {"flat ground", flat_field(), 0},
      {"kind 7 on the 2 m ring", walled_field(1.5), 0},
      {"kind 7 on the 6 m ring", walled_field(6), 0},
      {"kind 7 first on the 8 m ring: 2 m of room", walled_field(7), 2},
      {"kind 7 first on the 12 m ring: 6 m of room", walled_field(11), 6},
  };
  for (const Case& c : cases) {
    for (double z = 0; z < 40; z += 1.7) {
      const CliffSample s = cliff_sample(c.field, 100, z);
      EXPECT_LE(s.push, c.most) << c.name << " at z " << z;
      EXPECT_GE(s.push, 0.0) << c.name;
      EXPECT_EQ(s.y, c.field.height(100, z)) << c.name;
      if (s.push == 0) {
        EXPECT_EQ(s.shade, 0.5) << c.name;
      }
    }
  }
  // Where the ground itself never pushes, nothing does however steep it is.
  const CliffField never{steep_field().height, [](double, double) { return std::uint8_t{16}; }};
  EXPECT_EQ(cliff_sample(never, 100, 3).push, 0.0);
}

TEST(CliffSample, PushesDownhillAndStopsShortOfLevelGroundBelow) {
  // Ground rising 3 m a metre east of x = 0 and level west of it.
  const CliffField foot{[](double x, double) { return 3 * std::max(x, 0.0); }, [](double, double) { return std::uint8_t{0}; }};
  for (double z = 0; z < 30; z += 3) {
    // Half a metre up, the third level metre downhill is met at once: no room at all.
    EXPECT_EQ(cliff_sample(foot, 0.5, z).push, 0.0) << z;
    // Five metres up, the level ground begins after five metres: at most (8 − 3) × 0.7 of push.
    const CliffSample s = cliff_sample(foot, 5, z);
    EXPECT_LE(s.push, 3.5 + 1e-12) << z;
    EXPECT_LE(s.x, 5.0) << z;  // downhill is west
    EXPECT_EQ(s.z, z) << z;
  }
  // High on the slope the relief pushes somewhere within a few metres of samples.
  double largest = 0;
  for (double z = 0; z < 200; z += 2.3) largest = std::max(largest, cliff_sample(foot, 60, z).push);
  EXPECT_GT(largest, 3.5);
}

TEST(CliffPieces, FlatGroundBuildsNothing) {
  EXPECT_EQ(build_cliff_pieces(flat_field(), 0, 0, 12, 11, true), CliffPieces{});
}

TEST(CliffPieces, SquaresBuiltApartShareTheirBorderSamples) {
  const CliffField field = steep_field();
  // With 12 m cells the first square's grid ends on column 6, where the next square's begins.
  const CliffPieces west = build_cliff_pieces(field, 0, 0, 12, 11, false);
  const CliffPieces east = build_cliff_pieces(field, 64, 0, 12, 11, false);
  ASSERT_FALSE(west.positions.empty());
  ASSERT_FALSE(east.positions.empty());
  const std::set<std::array<double, 3>> from_west(west.positions.begin(), west.positions.end());
  std::set<std::array<double, 3>> shared;
  for (const auto& p : east.positions) {
    if (from_west.contains(p)) shared.insert(p);
  }
  // At least the border's seven grid points, bit for bit; every shared point lies near the border.
  EXPECT_GE(shared.size(), 7u);
  for (const auto& p : shared) {
    EXPECT_GT(p[0], 72 - 3.6 - 12) << p[0];
    EXPECT_LT(p[0], 72 + 3.6 + 12) << p[0];
  }
}

TEST(CliffPieces, RepeatAndKeepLedgesToOneACell) {
  const CliffField field = walled_field(30);
  const CliffPieces plain = build_cliff_pieces(field, 64, -64, 12, 11, false);
  const CliffPieces with_ledges = build_cliff_pieces(field, 64, -64, 12, 11, true);
  EXPECT_EQ(plain, build_cliff_pieces(field, 64, -64, 12, 11, false));
  EXPECT_TRUE(plain.ledges.empty());
  EXPECT_EQ(plain.positions, with_ledges.positions);
  EXPECT_EQ(plain.shades, with_ledges.shades);
  EXPECT_LE(with_ledges.ledges.size(), 36u);  // six by six cells
  EXPECT_EQ(plain.positions.size() % 3, 0u);
  EXPECT_EQ(plain.positions.size(), plain.shades.size());
}

TEST(CliffPieces, CellSizesThatCannotTileASquareBuildNothing) {
  const CliffField field = steep_field();
  for (const double cell : {0.0, -12.0, std::nan(""), 0.1}) {
    EXPECT_EQ(build_cliff_pieces(field, 0, 0, cell, 11, true), CliffPieces{}) << cell;
  }
}

TEST(CliffNormals, OneUnitNormalPerPositionOfACompleteTriangle) {
  using P = std::array<double, 3>;
  using N = std::array<float, 3>;
  struct Case {
    const char* name;
    std::vector<P> positions;
    std::vector<N> normals;
  };
  const Case cases[] = {
      {"a level triangle faces up", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
      {"the other winding faces down", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}}},
      {"a degenerate triangle takes up", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
      {"a seventh position gets none",
       {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {5, 0, 5}, {5, 0, 6}, {6, 0, 5}, {9, 9, 9}},
       {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(cliff_normals(c.positions), c.normals) << c.name;
}

TEST(CliffNormals, SharedVerticesBendATenthTowardTheirNeighbours) {
  // A level triangle and a wall facing -x 2 mm away, which shares its vertex at the origin to 1/256 m.
  const std::vector<std::array<double, 3>> positions = {
      {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0.002, 0, 0}, {0.002, 1, 0}, {0.002, 0, -1}};
  const auto normals = cliff_normals(positions);
  ASSERT_EQ(normals.size(), 6u);
  EXPECT_EQ(normals[1], (std::array<float, 3>{0, 1, 0}));  // unshared: its own face
  // Shared: 0.1 × normalised((0, 1, 0) + (-1, 0, 0)) + 0.9 × face, normalised.
  const float s = 0.1f / std::sqrt(2.0f);
  const float len = std::sqrt(s * s + (0.9f + s) * (0.9f + s));
  EXPECT_NEAR(normals[0][0], -s / len, 1e-6);
  EXPECT_NEAR(normals[0][1], (0.9f + s) / len, 1e-6);
  EXPECT_NEAR(normals[3][0], -(0.9f + s) / len, 1e-6);
  EXPECT_NEAR(normals[3][1], s / len, 1e-6);
}

}  // namespace
}  // namespace ov_world::cliffs
