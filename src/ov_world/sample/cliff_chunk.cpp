#include "ov_world/sample/cliff_chunk.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_world/chunk_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_world::sample {
namespace {

using chunk_data::kGridCells;
using chunk_data::kGridSide;

// The height at grid sample (c, r), in 1/256 m: rolling ground, raised 20 m inside a square 14 samples in
// from every side, over a slope 8 samples wide (20 m over 8 m: a cliff on any kind). Over the last 10
// samples before its sides the rolling ground goes over to the typical chunks' (`typical_ground`), so that
// its rim is theirs and it meets its neighbours without a step.
std::int32_t stored_height(std::size_t c, std::size_t r) {
  const double x = static_cast<double>(c), z = static_cast<double>(r);
  const double rolling = 20.0 + 3.0 * ov_base::sin(x * 0.15) + 2.0 * ov_base::cos(z * 0.11);
  const double edge = static_cast<double>(std::min({c, r, kGridSide - 1 - c, kGridSide - 1 - r}));
  const double rise = std::clamp((edge - 14.0) / 8.0, 0.0, 1.0);
  const double inward = std::clamp(edge / 10.0, 0.0, 1.0);
  const double typical = typical_ground(x, z);
  const double base = typical + inward * inward * (3.0 - 2.0 * inward) * (rolling - typical);
  return static_cast<std::int32_t>(std::lround((base + 20.0 * rise) * 256.0));
}

std::uint8_t kind(std::size_t c) { return c < 22 ? 0 : c < 32 ? 8 : 9; }

}  // namespace

ChunkFile cliff_chunk(ChunkCoord coord) {
  ChunkFile f;
  f.coord = coord;
  f.base_height = 20;
  std::vector<std::int32_t> heights(kGridCells);
  std::vector<std::uint8_t> ground_a(kGridCells), ground_b(kGridCells, 1);
  for (std::size_t r = 0; r < kGridSide; ++r) {
    for (std::size_t c = 0; c < kGridSide; ++c) {
      heights[r * kGridSide + c] = stored_height(c, r);
      ground_a[r * kGridSide + c] = kind(c);
    }
  }
  f.heights = std::move(heights);
  f.water = std::vector<std::optional<std::int32_t>>(kGridCells);
  f.ground_a = std::move(ground_a);
  f.ground_b = std::move(ground_b);
  return f;
}

chunk_data::ChunkData cliff_chunk_data(ChunkCoord coord) {
  chunk_data::ChunkRead read = chunk_file::read_chunk_file(write_chunk_file(cliff_chunk(coord)), coord);
  if (read.problem) ov_base::fatal("the cliff chunk reads back with a problem: {}", *read.problem);
  return std::move(read.data);
}

}  // namespace ov_world::sample
