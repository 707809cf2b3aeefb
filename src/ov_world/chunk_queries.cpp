/*
 * Answers height, floor and water questions at a point by finding its grid cell and combining the
 * cell's four corner values. The water query builds on the floor query, which builds on the ground
 * sample. NaN in the cave and water grids marks a corner without a value, and each grid's size is
 * tested before it is indexed.
 */
#include "ov_world/chunk_queries.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>
#include <cstddef>

namespace ov_world::chunk_data {

namespace {

// Row-major and without a bounds test: callers check the grid's size first and keep cell indices
// at 63 or less, so that the + 1 corners stay within 64.
float at(std::span<const float> grid, std::size_t c, std::size_t r) { return grid[r * kGridSide + c]; }

// The bilinear blend of cell (cx, cz) with fractions fx, fz.
float blend(std::span<const float> grid, std::size_t cx, std::size_t cz, float fx, float fz) {
  const float top = at(grid, cx, cz) + (at(grid, cx + 1, cz) - at(grid, cx, cz)) * fx;
  const float bottom = at(grid, cx, cz + 1) + (at(grid, cx + 1, cz + 1) - at(grid, cx, cz + 1)) * fx;
  return top + (bottom - top) * fz;
}

// The cell index of a coordinate clamped to the grid: floor, kept within 0 .. 63 (NaN gives 0).
std::size_t cell_of(float v) {
  // NaN passes through both `std::max` and `std::min` here, because each returns its first
  // argument when the comparison is false; the saturating cast is what turns it into 0.
  return static_cast<std::size_t>(
      ov_base::saturating_cast<std::int32_t>(std::floor(std::min(std::max(v, 0.0f), 63.0f))));
}

// All four corners must have a floor, since a single NaN would make the whole blend NaN. A floor
// grid of another size counts as no cave.
bool cell_in_cave(const CaveLayer& cave, std::size_t cx, std::size_t cz) {
  if (cave.floor.size() != kGridCells) return false;
  return !std::isnan(at(cave.floor, cx, cz)) && !std::isnan(at(cave.floor, cx + 1, cz)) &&
         !std::isnan(at(cave.floor, cx, cz + 1)) && !std::isnan(at(cave.floor, cx + 1, cz + 1));
}

}  // namespace

std::optional<float> sample_grid(std::span<const float> grid, float x, float z) {
  if (grid.size() != kGridCells) return std::nullopt;
  // A NaN coordinate is taken as 0, so that it cannot reach an index.
  x = x != x ? 0.0f : ov_base::clamp(x, 0.0f, 64.0f);
  z = z != z ? 0.0f : ov_base::clamp(z, 0.0f, 64.0f);
  // The cap puts x = 64 in cell 63 with fraction 1, which reads column 64 and not a column 65.
  const float fx0 = std::min(std::floor(x), 63.0f);
  const float fz0 = std::min(std::floor(z), 63.0f);
  return blend(grid, static_cast<std::size_t>(fx0), static_cast<std::size_t>(fz0), x - fx0, z - fz0);
}

std::optional<float> floor_at(const ChunkData& data, float x, float z) {
  const std::optional<float> ground = sample_grid(data.heights, x, z);
  if (!ground) return std::nullopt;
  if (!data.cave) return ground;
  const std::size_t cx = cell_of(x);
  const std::size_t cz = cell_of(z);
  if (!cell_in_cave(*data.cave, cx, cz)) return ground;
  // The fractions come from the unclamped point, as the cave layer is sampled within its own cell.
  const float cave_floor = blend(data.cave->floor, cx, cz, x - static_cast<float>(cx), z - static_cast<float>(cz));
  return ov_base::min_num(*ground, cave_floor);
}

std::optional<float> water_at(const ChunkData& data, float x, float z) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The
  // strict upper bound keeps the cell at 63 or less without a clamp.
  if (data.water.size() != kGridCells || !(x >= 0.0f && x < 64.0f && z >= 0.0f && z < 64.0f)) return std::nullopt;
  const auto cx = static_cast<std::size_t>(std::floor(x));
  const auto cz = static_cast<std::size_t>(std::floor(z));
  std::optional<float> level;
  // The level is flat over the cell, not blended: corners of 12, 11 and two NaN give 12.
  for (const float v : {at(data.water, cx, cz), at(data.water, cx + 1, cz), at(data.water, cx, cz + 1),
                        at(data.water, cx + 1, cz + 1)}) {
    if (std::isnan(v)) continue;
    if (!level || v > *level) level = v;
  }
  if (!level) return std::nullopt;
  const std::optional<float> ground = sample_grid(data.heights, x, z);
  if (!ground) return std::nullopt;
  if (*ground >= *level) return std::nullopt;
  if (!data.cave || !cell_in_cave(*data.cave, cx, cz)) return level;
  const std::optional<float> floor = floor_at(data, x, z);
  // `floor_at` never exceeds the ground here, so this holds only where the cave floor is level
  // with or above it. With ground 10, a cave floor of 7 hides the water and one of 10 shows it.
  if (floor && *ground <= *floor) return level;
  return std::nullopt;
}

}  // namespace ov_world::chunk_data
