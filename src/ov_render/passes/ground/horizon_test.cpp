#include "ov_render/passes/ground/horizon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace ov_render::horizon {
namespace {

// A field from an eye at the origin where every direction rises at `slope` from ring 0 on.
Horizon flat_rise(float slope) {
  Horizon h;
  h.ready = true;
  h.eye = {0, 0, 0};
  for (std::size_t s = 0; s < kDirections; ++s) {
    h.rows[s].slopes.fill(slope);
    h.rows[s].sector = static_cast<std::uint16_t>(s);
  }
  return h;
}

TEST(Horizon, TablesOfRingsAndSectors) {
  const Horizon h;
  // Query levels by ring: 0–9 → 0, 10–19 → 1, 20–35 → 2, 36–59 → 3, 60–92 → 4, 93–127 → 5.
  const std::vector<std::pair<std::size_t, std::uint8_t>> level_starts = {{0, 0},  {10, 1}, {20, 2},
                                                                          {36, 3}, {60, 4}, {93, 5}};
  for (std::size_t i = 0; i < kRings; ++i) {
    std::uint8_t expected = 0;
    for (const auto& [first, level] : level_starts) {
      if (i >= first) expected = level;
    }
    EXPECT_EQ(h.query_level[i], expected) << "ring " << i;
    EXPECT_FLOAT_EQ(h.sample_distance[i], (h.boundaries[i] + h.boundaries[i + 1]) / 2) << "ring " << i;
    // The query square covers the ring's piece of the widest sector (about 0.03124 rad).
    const float radial = (h.boundaries[i + 1] - h.boundaries[i]) / 2;
    const float across = 0.03124f * h.boundaries[i + 1] / 2;
    EXPECT_NEAR(h.query_half[i], 1.05f * std::sqrt(radial * radial + across * across) + 0.1f,
                1e-3f * h.query_half[i] + 1e-4f);
  }
  EXPECT_NEAR(h.query_half[127], 1.05f * std::hypot(93.385f / 2, 0.031240f * 3000) + 0.1f, 0.5f);
  // Each sector's direction points into its own sector, and the quarters run +x, +z, −x, −z.
  for (std::size_t s = 0; s < kDirections; ++s) {
    const auto [x, z] = h.directions[s];
    EXPECT_NEAR(x * x + z * z, 1.0f, 1e-5f);
    EXPECT_EQ(static_cast<std::size_t>(std::floor(pseudo_angle(x, z) * 64)), s);
    EXPECT_EQ(h.rows[s].sector, s);
    EXPECT_EQ(h.rows[s].slopes[0], -std::numeric_limits<float>::infinity());
  }
  EXPECT_GT(h.directions[0][0], 0.99f);
  EXPECT_GT(h.directions[64][1], 0.99f);
  EXPECT_LT(h.directions[128][0], -0.99f);
  EXPECT_LT(h.directions[192][1], -0.99f);
  const auto [qx, qz] = pseudo_direction(0.5f);
  EXPECT_FLOAT_EQ(qx, qz);
}

TEST(Horizon, RingBoundariesAndPseudoAngles) {
  const Horizon h;
  EXPECT_EQ(h.boundaries[0], 0.0f);
  EXPECT_FLOAT_EQ(h.boundaries[1], 6000.0f / 16384.0f);
  EXPECT_EQ(h.boundaries[128], 6000.0f);
  EXPECT_EQ(pseudo_angle(0, 0), 0.0f);
  EXPECT_EQ(pseudo_angle(1, 0), 0.0f);
  EXPECT_EQ(pseudo_angle(1, 1), 0.5f);
  EXPECT_EQ(pseudo_angle(0, 1), 1.0f);
  EXPECT_EQ(pseudo_angle(-1, 0), 2.0f);
  EXPECT_EQ(pseudo_angle(0, -1), 3.0f);
  EXPECT_EQ(pseudo_angle(1, -1), 3.5f);
}

TEST(Horizon, SphereHiddenCases) {
  struct Case {
    const char* name;
    Horizon horizon;
    Vec3 centre;
    float radius;
    bool hidden;
  };
  Horizon not_ready = flat_rise(0.1f);
  not_ready.ready = false;
  Horizon low_bin = flat_rise(0.1f);  // +x covers sectors 255 and 0: one low bin lets the sphere show
  low_bin.rows[255].slopes.fill(0.0f);
  Horizon low_other_bin = flat_rise(0.1f);
  low_other_bin.rows[3].slopes.fill(0.0f);
  // b − r = 999 m: ring floor(128 √(999 / 6000)) − 1 = 51 is the one read.
  Horizon low_ring_51 = flat_rise(0.1f);
  Horizon low_ring_52 = flat_rise(0.1f);
  for (Row& row : low_ring_51.rows) row.slopes[51] = 0.0f;
  for (Row& row : low_ring_52.rows) row.slopes[52] = 0.0f;
  const std::vector<Case> cases = {
      {"behind a rise", flat_rise(0.1f), {1000, 0, 0}, 1, true},
      {"not ready", not_ready, {1000, 0, 0}, 1, false},
      {"tall enough to show", flat_rise(0.1f), {1000, 200, 0}, 1, false},
      {"too near: 2r + 1 > b", flat_rise(10.0f), {1.19f, 0, 0}, 0.1f, false},
      {"just far enough", flat_rise(10.0f), {1.21f, 0, 0}, 0.1f, true},
      {"a low bin across the wrap", low_bin, {1000, 0, 0}, 1, false},
      {"a low bin elsewhere", low_other_bin, {1000, 0, 0}, 1, true},
      {"the ring read is low", low_ring_51, {1000, 0, 0}, 1, false},
      {"the ring past it is low", low_ring_52, {1000, 0, 0}, 1, true},
      {"wider than 48 bins", flat_rise(10.0f), {1000, 0, 0}, 400, false},
      {"beyond the field", flat_rise(0.1f), {-20000, 0, 0}, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sphere_hidden(c.horizon, c.centre[0], c.centre[1], c.centre[2], c.radius), c.hidden) << c.name;
  }
}

TEST(Horizon, RectBeyondCases) {
  struct Case {
    const char* name;
    Horizon horizon;
    float x0, z0;
    Vec3 far;
    bool beyond;
  };
  Horizon not_ready = flat_rise(0.1f);
  not_ready.ready = false;
  Horizon low_0 = flat_rise(0.1f);  // the box spans sectors 255 and 0
  low_0.rows[0].slopes.fill(0.0f);
  Horizon low_1 = flat_rise(0.1f);
  low_1.rows[1].slopes.fill(0.0f);
  const std::vector<Case> cases = {
      {"behind a rise", flat_rise(0.1f), 1000, -5, {1010, 1, 5}, true},
      {"not ready", not_ready, 1000, -5, {1010, 1, 5}, false},
      {"eye inside", flat_rise(0.1f), -5, -5, {5, 1, 5}, false},
      {"nearer than the first ring", flat_rise(10.0f), 0.2f, -1, {1, 0, 1}, false},
      {"top above the rise", flat_rise(0.1f), 1000, -5, {1010, 300, 5}, false},
      {"a low sector across the wrap", low_0, 1000, -5, {1010, 1, 5}, false},
      {"a low sector beside it", low_1, 1000, -5, {1010, 1, 5}, true},
      {"wider than 48 sectors", flat_rise(10.0f), 100, -100, {110, 1, 100}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(rect_beyond(c.horizon, c.x0, c.z0, c.far), c.beyond) << c.name;
}

// A height world for `update`: terrain chunks by corner (x, z) with a height per 8 m block, and far tiles.
struct HeightWorld {
  std::map<std::pair<int, int>, std::array<float, 64>> chunks;
  std::vector<Vec3> offsets;  // chunk corners given instead of the lattice ones, when set
  std::vector<FarHeights> tiles;
  std::uint64_t near_version = 1;
  std::uint64_t far_version = 1;

  Sources sources() const {
    Sources s;
    s.near_version = near_version;
    s.each_chunk = [this](const std::function<void(Vec3, const std::array<float, 64>&)>& visit) {
      std::size_t k = 0;
      for (const auto& [corner, blocks] : chunks) {
        const Vec3 offset = k < offsets.size() ? offsets[k]
                                               : Vec3{static_cast<float>(corner.first), 0.0f,
                                                      static_cast<float>(corner.second)};
        visit(offset, blocks);
        ++k;
      }
    };
    s.far_version = far_version;
    s.each_tile = [this](const std::function<void(const FarHeights&)>& visit) {
      for (const FarHeights& t : tiles) visit(t);
    };
    return s;
  }
};

// Flat ground at height 0 over the near square around the origin, with a ridge of `ridge` m from x = 128 to 192.
HeightWorld ridge_world(float ridge) {
  HeightWorld w;
  for (int cz = -1024; cz < 1024; cz += 64) {
    for (int cx = -1024; cx < 1024; cx += 64) {
      std::array<float, 64> blocks{};
      if (cx == 128) blocks.fill(ridge);
      w.chunks[{cx, cz}] = blocks;
    }
  }
  return w;
}

TEST(HorizonField, RidgeHidesWhatLiesBehindIt) {
  const HeightWorld w = ridge_world(50.0f);
  Horizon h;
  update(h, {0, 2, 0}, w.sources(), 4);
  ASSERT_TRUE(h.ready);
  EXPECT_TRUE(rect_beyond(h, 500, -5, {510, 10, 5}));    // low, behind the ridge
  EXPECT_FALSE(rect_beyond(h, 500, -5, {510, 400, 5}));  // taller than the ridge's shadow
  EXPECT_FALSE(rect_beyond(h, -510, -5, {-500, 1, 5}));  // over flat ground on the other side
  EXPECT_TRUE(rect_beyond(h, 150, -5, {160, 1, 5}));     // buried in the ridge
  EXPECT_FALSE(rect_beyond(h, 150, -5, {160, 55, 5}));   // standing on its top
  // The near grid holds the ground: the lowest over a square, across levels.
  EXPECT_EQ(ground_min(h, 160, 0, 4, 0), 50.0f);
  EXPECT_EQ(ground_min(h, 160, 0, 40, 2), 0.0f);
  // Beyond the near grid with no far tiles nothing is known: never an occluder.
  EXPECT_EQ(ground_min(h, 3000, 0, 4, 0), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(ground_min(h, 100, 0, 40, 5), -std::numeric_limits<float>::infinity());
}

TEST(HorizonField, ReadinessAndRecomputation) {
  HeightWorld w = ridge_world(50.0f);
  Horizon h;
  // Below the ground, and on the ridge's top exactly: not ready, nothing culled.
  update(h, {0, -1, 0}, w.sources(), 2);
  EXPECT_FALSE(h.ready);
  EXPECT_TRUE(h.computed);
  update(h, {150, 50, 0}, w.sources(), 2);
  EXPECT_FALSE(h.ready);
  update(h, {0, 2, 0}, w.sources(), 2);
  EXPECT_TRUE(h.ready);
  // Unchanged inputs keep the field; any input change recomputes it.
  const std::uint64_t counter = h.field_counter;
  update(h, {0, 2, 0}, w.sources(), 2);
  EXPECT_EQ(h.field_counter, counter);
  update(h, {0, 2.5f, 0}, w.sources(), 2);
  EXPECT_EQ(h.field_counter, counter + 1);
  w.near_version += 1;
  update(h, {0, 2.5f, 0}, w.sources(), 2);
  EXPECT_EQ(h.field_counter, counter + 2);
  w.far_version += 1;
  update(h, {0, 2.5f, 0}, w.sources(), 2);
  EXPECT_EQ(h.field_counter, counter + 3);
  // No ground known at the eye (outside the near grid, no far tiles): not ready.
  Horizon empty;
  update(empty, {0, 2, 0}, HeightWorld{}.sources(), 2);
  EXPECT_FALSE(empty.ready);
}

TEST(HorizonField, OffLatticeChunkLeavesTheFarGridAlone) {
  HeightWorld w = ridge_world(50.0f);
  w.offsets = {{-1021.0f, 0.0f, -1024.0f}};  // the first chunk 3 m off the 8 m lattice
  FarHeights tile;
  tile.count_x = tile.count_z = 65;
  tile.spacing = 32.0f;
  tile.origin_x = tile.origin_z = -1024.0f;
  tile.base_y = -7.0f;
  tile.samples.assign(65 * 65, 0.0f);
  w.tiles = {tile};
  Horizon h;
  update(h, {0, 2, 0}, w.sources(), 2);
  EXPECT_FALSE(h.near_valid);
  EXPECT_TRUE(h.computed);  // computed again from the far grid
  EXPECT_TRUE(h.ready);
  EXPECT_EQ(ground_min(h, 160, 0, 4, 0), -7.0f);  // the far grid answers, not the ridge
  EXPECT_FALSE(rect_beyond(h, 500, -5, {510, 10, 5}));
  // Moving does not retry the abandoned grid; a new chunk map does.
  update(h, {300, 2, 0}, w.sources(), 2);
  EXPECT_FALSE(h.near_valid);
  w.offsets.clear();
  w.near_version += 1;
  update(h, {0, 2, 0}, w.sources(), 2);
  EXPECT_TRUE(h.near_valid);
  EXPECT_TRUE(rect_beyond(h, 500, -5, {510, 10, 5}));
}

TEST(HorizonField, FarGridFromTiles) {
  // One tile of 4 × 3 samples 100 m apart, 500 m up, with a low sample in the corner.
  HeightWorld w;
  FarHeights tile;
  tile.count_x = 4;
  tile.count_z = 3;
  tile.spacing = 100.0f;
  tile.origin_x = 5000.0f;
  tile.origin_z = -150.0f;
  tile.base_y = 500.0f;
  tile.samples = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, -5};
  w.tiles = {tile};
  Horizon h;
  update(h, {0, 2, 0}, w.sources(), 2);
  EXPECT_EQ(h.far_origin[0], 4992.0f);
  EXPECT_EQ(h.far_origin[1], -160.0f);
  EXPECT_EQ(h.far[0].count_x, static_cast<std::uint64_t>(std::ceil((5400.0 - 4992.0) / 32.0)) + 1);
  EXPECT_EQ(h.far[0].count_z, 11u);
  EXPECT_EQ(h.far[1].count_x, (h.far[0].count_x + 1) / 2);
  // Sample (1, 1) covers [5100, 5200] × [−50, 50]; a query inside it reads that sample and its cell neighbours.
  EXPECT_EQ(ground_min(h, 5150, 0, 1, 0), 560.0f);
  EXPECT_EQ(ground_min(h, 5350, 60, 1, 0), 495.0f);
  // A wide query: the lowest sample; one reaching cells without samples or outside the grid: −∞.
  EXPECT_EQ(ground_min(h, 5200, -10, 100, 2), 495.0f);
  EXPECT_EQ(ground_min(h, 5200, -10, 100, 6), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(ground_min(h, 4900, 0, 1, 0), -std::numeric_limits<float>::infinity());
  // Grid cells beyond the last sample's square hold no data (−∞).
  EXPECT_EQ(h.far[0].cells.back(), -std::numeric_limits<float>::infinity());
  EXPECT_FALSE(h.ready);  // the eye stands over no known ground
}

TEST(HorizonField, AbsurdlyFarTileLeavesNoFarGrid) {
  HeightWorld w;
  FarHeights near_tile;
  near_tile.count_x = near_tile.count_z = 2;
  near_tile.spacing = 32.0f;
  near_tile.samples = {0, 0, 0, 0};
  FarHeights far_tile = near_tile;
  far_tile.origin_x = 5.0e9f;
  w.tiles = {near_tile, far_tile};
  Horizon h;
  update(h, {10, 2, 10}, w.sources(), 2);
  for (const FarLevel& level : h.far) EXPECT_TRUE(level.cells.empty());
  EXPECT_FALSE(h.ready);
  // A tile within the cap builds the grid again.
  w.tiles = {near_tile};
  w.far_version += 1;
  update(h, {10, 2, 10}, w.sources(), 2);
  EXPECT_FALSE(h.far[0].cells.empty());
  EXPECT_TRUE(h.ready);
}

TEST(HorizonField, RowsAgreeForAnyWorkerCount) {
  HeightWorld w = ridge_world(30.0f);
  FarHeights tile;
  tile.count_x = tile.count_z = 129;
  tile.spacing = 64.0f;
  tile.origin_x = tile.origin_z = -4096.0f;
  for (std::uint32_t k = 0; k < 129u * 129u; ++k) tile.samples.push_back(static_cast<float>((k * 2654435761u) % 97));
  w.tiles = {tile};
  Horizon one, eight;
  update(one, {7, 3, -11}, w.sources(), 1);
  update(eight, {7, 3, -11}, w.sources(), 8);
  ASSERT_TRUE(one.ready);
  std::vector<Row> serial(kDirections);
  for (std::size_t s = 0; s < kDirections; ++s) serial[s].sector = static_cast<std::uint16_t>(s);
  march_rows(one, 0, kDirections, serial);
  for (std::size_t s = 0; s < kDirections; ++s) {
    EXPECT_EQ(one.rows[s].slopes, eight.rows[s].slopes) << "row " << s;
    EXPECT_EQ(one.rows[s].slopes, serial[s].slopes) << "row " << s;
    EXPECT_TRUE(std::is_sorted(one.rows[s].slopes.begin(), one.rows[s].slopes.end())) << "running maximum";
  }
}

}  // namespace
}  // namespace ov_render::horizon
