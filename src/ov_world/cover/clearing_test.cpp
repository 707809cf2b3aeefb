#include "ov_world/cover/clearing.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_world::cover::clearing {
namespace {

// A plant of chunk (0, 0) at chunk-local (x, z).
CoverPlant plant_at(float x, float z, float height, std::uint16_t kind = 33) {
  CoverPlant p;
  p.x = x;
  p.z = z;
  p.height = height;
  p.draw_kind = kind;
  return p;
}

// The share of a ring of plants at distance d beside a spot heading along +z that stays visible.
double kept_share(std::uint8_t age, double d, float height) {
  const std::vector<ClearSpot> spots{{20.0, 20.0, 0.0, 1, age}};
  int kept = 0, total = 0;
  for (int k = 0; k < 400; ++k) {
    // Beside the footprint: across = 0.55 + d, along 0.2 to 2.0.
    const auto x = static_cast<float>(20.0 + 0.55 + d);
    const auto z = static_cast<float>(20.2 + 1.8 * k / 400.0);
    kept += keeps_plant(spots, 0, 0, plant_at(x, z, height, static_cast<std::uint16_t>(k % 150))) ? 1 : 0;
    ++total;
  }
  return static_cast<double>(kept) / total;
}

TEST(KeepsPlant, TheBandClearsForThreeAgesThenLowPlantsReturnFirst) {
  const struct {
    std::uint8_t age;
    double d;
    float height;
    double low;
    double high;
  } cases[] = {
      {2, 0.01, 0.1f, 0.0, 0.0},     // age 2: the whole band is bare
      {3, 0.35, 0.1f, 0.0, 0.12},    // age 3: B = 0.125, almost all vanish
      {10, 0.01, 0.1f, 0.25, 0.48},  // age 10 at the footprint's edge: about 0.36 stay
      {10, 0.39, 0.1f, 0.8, 0.97},   // just short of 0.4 m: close to 0.9 stay
      {10, 0.2, 0.6f, 0.4, 0.7},     // tall plants: f = B = 1, m = 0.6
      {0, 0.5, 0.6f, 1.0, 1.0},      // beyond the reach: never touched
  };
  for (const auto& c : cases) {
    const double share = kept_share(c.age, c.d, c.height);
    EXPECT_GE(share, c.low) << int{c.age} << " " << c.d;
    EXPECT_LE(share, c.high) << int{c.age} << " " << c.d;
  }
}

TEST(KeepsPlant, TheFootprintStaysBareAtAnyAge) {
  for (std::uint8_t age : {0, 3, 10}) {
    const std::vector<ClearSpot> spots{{10.0, 10.0, 0.7, 4, age}};
    // One metre along the heading (sin, cos) from the spot, in chunk (1, 2).
    const double px = 10.0 + std::sin(0.7), pz = 10.0 + std::cos(0.7);
    EXPECT_FALSE(
        keeps_plant(spots, 1, 2, plant_at(static_cast<float>(px - 64.0), static_cast<float>(pz - 128.0), 0.1f)))
        << int{age};
  }
}

TEST(CoverClears, MarkChunksReachesOverAChunkBorder) {
  CoverClears clears;
  clears.mark_chunks(5, 62.0, 10.0);
  EXPECT_EQ(clears.chunk_versions.size(), 2u);
  EXPECT_EQ(clears.chunk_versions.at(ChunkCoord{0, 0}), 5);
  EXPECT_EQ(clears.chunk_versions.at(ChunkCoord{1, 0}), 5);
}

TEST(CoverClears, AReorderedListBumpsTheVersionButMarksNoChunk) {
  CoverClears clears;
  const ClearSpot a{10.0, 10.0, 0.0, 1, 3}, b{200.0, -40.0, 1.0, 2, 5};
  clears.update({a, b});
  EXPECT_EQ(clears.version, 1);
  const std::size_t marked = clears.chunk_versions.size();
  clears.update({a, b});
  EXPECT_EQ(clears.version, 1);
  clears.update({b, a});
  EXPECT_EQ(clears.version, 2);
  EXPECT_EQ(clears.chunk_versions.size(), marked);
  for (const auto& [coord, version] : clears.chunk_versions) EXPECT_EQ(version, 1);
  ClearSpot older = a;
  older.age = 4;
  clears.update({b, older});
  EXPECT_EQ(clears.chunk_versions.at(ChunkCoord{0, 0}), 3);
  EXPECT_EQ(clears.chunk_versions.at(ChunkCoord{3, -1}), 1);
}

TEST(SpotAge, CountsThreeTimeUnitsAnAgeUpToTen) {
  EXPECT_EQ(spot_age(100, 101), 0);
  EXPECT_EQ(spot_age(100, 92), 2);
  EXPECT_EQ(spot_age(100, 91), 3);
  EXPECT_EQ(spot_age(100, 0), 10);
}

}  // namespace
}  // namespace ov_world::cover::clearing
