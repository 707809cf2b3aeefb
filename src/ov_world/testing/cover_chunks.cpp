/*
 * Builds fixed test chunks and hands them out as shared, immutable data. Each builder takes its
 * grids from one helper that fills the heights and leaves the ground at class 0 and the water dry,
 * then overwrites points by column and row and adds model names and placements. The farmland
 * builder also writes a small region text and parses it back into a map.
 */
#include "ov_world/testing/cover_chunks.hpp"

#include "ov_base/fatal.hpp"
#include "ov_world/sample/layer_writers.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace ov_world::testing {
namespace {

using chunk_data::ChunkData;
using chunk_data::kGridCells;

// NaN stands for a point without water. It never compares equal, even to itself, so a reader has
// to test with isnan.
constexpr float kDry = std::numeric_limits<float>::quiet_NaN();

// Heights from integer arithmetic only: a tilt, two broad bumps and a small ripple.
float rolling_height(int c, int r, float base, float tilt) {
  // The remainder keeps the squared distance from (20, 40) in 0..96, so this term adds at most
  // 0.96 and the ripple at most 0.4. At (0, 0) it is 2000 % 97 = 60, which lifts the base by 0.6.
  const int bump = ((c - 20) * (c - 20) + (r - 40) * (r - 40)) % 97;
  const int ripple = (c * 7 + r * 13) % 11;
  return base + tilt * static_cast<float>(c + r) + 0.01f * static_cast<float>(bump) +
         0.04f * static_cast<float>(ripple);
}

chunk_data::Placement placed(std::uint16_t model, float x, float z, float scale) {
  chunk_data::Placement p;
  p.model = model;
  p.position = {x, 0.0f, z};
  p.scale = {scale, scale, scale};
  return p;
}

ChunkData grids(ChunkCoord coord, float base, float tilt) {
  ChunkData d;
  d.coord = coord;
  d.heights.resize(kGridCells);
  d.water.assign(kGridCells, kDry);
  d.ground_a.assign(kGridCells, 0);
  d.ground_b.assign(kGridCells, 0);
  for (int r = 0; r < 65; ++r) {
    for (int c = 0; c < 65; ++c) d.heights[static_cast<std::size_t>(c + 65 * r)] = rolling_height(c, r, base, tilt);
  }
  return d;
}

std::size_t at(int c, int r) { return static_cast<std::size_t>(c + 65 * r); }

}  // namespace

std::shared_ptr<const ChunkData> meadow_chunk() {
  ChunkData d = grids({3, -2}, 42.0f, 0.02f);
  for (int r = 0; r < 65; ++r) {
    for (int c = 0; c < 65; ++c) {
      const std::size_t i = at(c, r);
      // The pond's 64 points share one level taken from the corner, 42 + 0.6 + 0.4 = 43, so the
      // surface is flat whatever the ground does below.
      if (c < 8 && r < 8) d.water[i] = d.heights[at(0, 0)] + 0.4f;    // a pond in the corner
      if ((c / 4 + r / 5) % 3 == 0) d.ground_a[i] = 1;                // short grass strips
      // Runs after the strips, so the heath replaces them where both match.
      if (c >= 40 && c < 56 && r >= 36 && r < 60) d.ground_a[i] = 5;  // a heath patch
      if ((c * 3 + r * 5) % 17 == 0) d.ground_b[i] = static_cast<std::uint8_t>(1 + (c + r) % 8);
    }
  }
  d.model_names = {"boulder/granite", "oak/a", "spruce/b", "boulder/group3", "fence/post"};
  d.placements = {placed(0, 30.5f, 12.25f, 1.5f), placed(3, 50.0f, 20.0f, 2.0f), placed(1, 12.0f, 50.0f, 1.0f),
                  placed(2, 58.0f, 44.0f, 1.0f),  placed(4, 22.0f, 30.0f, 1.0f), placed(7, 5.0f, 5.0f, 1.0f)};
  return std::make_shared<const ChunkData>(std::move(d));
}

std::shared_ptr<const ChunkData> forest_chunk() {
  ChunkData d = grids({-1, 4}, 120.0f, 0.05f);
  for (int r = 0; r < 65; ++r) {
    for (int c = 0; c < 65; ++c) {
      const std::size_t i = at(c, r);
      // Signed distance from the line c = r + 4: (10, 6) gives 0 and is path, (13, 6) gives 3 and
      // is verge. The verge range contains the path range, so the path must be tested first.
      const int off = c - r - 4;
      if (off >= -1 && off <= 1)
        d.ground_a[i] = 7;  // the path
      else if (off >= -3 && off <= 3)
        d.ground_a[i] = 1;  // its verges
      else if (c < 24 && r > 36)
        d.ground_a[i] = 5;  // heath floor
      else if (c > 44 && r < 20)
        d.ground_a[i] = 6;  // pine floor
      if ((c * 5 + r * 3) % 19 == 0) d.ground_b[i] = static_cast<std::uint8_t>(1 + (c * r) % 8);
    }
  }
  d.model_names = {"oak/big", "beech/a", "spruce/tall", "scotsPine/a", "birch/1", "boulder/mossy"};
  for (int k = 0; k < 90; ++k) {
    const float x = static_cast<float>((k * 37) % 64) + 0.5f;
    // 37 is odd, so x visits all 64 columns before repeating. The k / 7 term keeps the repeats
    // apart: k = 64 has the x of k = 0, but its z is 9.25 instead of 0.25.
    const float z = static_cast<float>((k * 23 + k / 7) % 64) + 0.25f;
    d.placements.push_back(placed(static_cast<std::uint16_t>(k % 5), x, z, 1.0f));
  }
  d.placements.push_back(placed(5, 40.0f, 40.0f, 3.0f));
  chunk_data::ChunkSolids solids;
  chunk_data::Collider post;
  // The chunk's corner in world metres, -1 * 64 and 4 * 64, plus a local offset of (20, 10).
  post.x = -64.0 + 20.0;
  post.z = 256.0 + 10.0;
  post.radius = 1.25;
  post.top = std::numeric_limits<double>::infinity();
  post.id = 1;
  solids.colliders.push_back(post);
  d.solids = std::make_shared<const chunk_data::ChunkSolids>(std::move(solids));
  return std::make_shared<const ChunkData>(std::move(d));
}

CoverWorld farmland_world() {
  ChunkData d = grids({0, 0}, 60.0f, 0.01f);
  for (int r = 0; r < 65; ++r) {
    for (int c = 0; c < 65; ++c) {
      const std::size_t i = at(c, r);
      if (r >= 30 && r <= 31)
        d.ground_a[i] = 7;  // a track across
      else if (c < 20 && r < 24)
        d.ground_a[i] = 14;  // grain ground
      else if (c >= 20 && c < 36 && r < 24)
        d.ground_a[i] = 13;  // root ground
      else if (c >= 36 && c < 48 && r < 16)
        d.ground_a[i] = 17;  // hay ground
      else if (c >= 52 && r >= 50)
        d.ground_a[i] = 16;  // a yard
      if ((c + 2 * r) % 23 == 0) d.ground_b[i] = static_cast<std::uint8_t>(1 + (c + r) % 6);
    }
  }
  d.model_names = {"orchard/apple", "rock/small"};
  d.placements = {placed(0, 10.0f, 45.0f, 1.0f), placed(0, 14.0f, 47.0f, 1.0f), placed(1, 44.0f, 40.0f, 1.0f)};
  // 256 m square of 32 m cells centred on the world's origin: the chunk (0..64) lies in columns and rows 4
  // and 5, mostly "fields" (code 1) with a meadow cell (code 0).
  sample::RegionsText text;
  text.size = "256";
  text.cell = "32";
  text.seed = "913";
  text.altitude_scale = "500";
  text.snow_line = "1400";
  text.names = {"meadow", "fields"};
  // Each digit indexes the names above. Of the chunk's four cells, only row 5, column 5 is meadow.
  text.rows = {"00000000", "00000000", "00000000", "00000000", "00001100", "00001000", "00000000", "00000000"};
  auto map = regions::RegionMap::parse(write_regions(text));
  // The dereference below relies on this call not returning.
  if (!map) ov_base::fatal("farmland regions: {}", map.error());
  return {std::make_shared<const ChunkData>(std::move(d)), std::make_shared<const regions::RegionMap>(std::move(*map))};
}

}  // namespace ov_world::testing
