/*
 * Decodes far terrain grids and answers two spatial questions: the height at a point and the tiles
 * near a point. Reading checks the header, then that the declared body size matches the point
 * count, and only then inflates and splits the body into planes. The height query relies on the
 * planes having exactly columns × rows entries, which the reader guarantees. The tile search is
 * independent of decoded grids and works from a tile layout alone.
 */
#include "ov_world/far.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/numeric.hpp"
#include "ov_platform/inflate.hpp"
#include "ov_world/internal/far_levels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ov_world::far {
namespace {

constexpr std::size_t kHeaderBytes = 44;
// Two bytes of height, three of colour, one quarter-step, one of water and two of snow line make
// 9.
constexpr std::uint64_t kBytesPerPoint = 9;

// The body size a grid of `points` needs, or nothing when 9 × points does not fit in 64 bits: a wrapped
// product could equal a small declared size and pass for a grid of billions of points.
std::optional<std::uint64_t> body_for(std::uint64_t points) {
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(points, kBytesPerPoint, &bytes)) return std::nullopt;
  return bytes;
}

// Splits an inflated body of 9 bytes a point into the grid's planes, one pass each.
void decode_planes(std::span<const std::uint8_t> body, float lowest, float highest, FarTerrain& grid) {
  const std::uint64_t n = grid.columns * grid.rows;
  internal::decode_far_levels(body, grid.columns, grid.rows, lowest, highest, grid.heights);
  // The planes lie back to back, so each pointer starts where the previous plane ends, after 2n
  // bytes of heights. Nothing here checks bounds: the caller must pass exactly 9n bytes.
  const std::uint8_t* red = body.data() + 2 * n;
  const std::uint8_t* green = red + n;
  const std::uint8_t* blue = green + n;
  const std::uint8_t* quarters = blue + n;
  const std::uint8_t* water = quarters + n;
  const std::uint8_t* snow = water + n;
  grid.colours.resize(n);
  grid.quarter_values.resize(n);
  grid.snow_line.resize(n);
  for (std::uint64_t k = 0; k < n; ++k) grid.colours[k] = {red[k], green[k], blue[k]};
  for (std::uint64_t k = 0; k < n; ++k) grid.quarter_values[k] = static_cast<float>(quarters[k]) * 0.25f;
  grid.water.assign(water, water + n);
  for (std::uint64_t k = 0; k < n; ++k) {
    // The stored value is offset by 1000 so that negative heights fit in a u16: 0 gives -1000 m
    // and 1500 gives 500 m.
    grid.snow_line[k] = static_cast<float>(ov_base::load_u16le(snow + 2 * k)) - 1000.0f;
  }
}

}  // namespace

std::expected<FarTerrain, std::string> read_far_terrain(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderBytes) return std::unexpected(fmt::format("{} bytes: shorter than a header", file.size()));
  const std::uint8_t* h = file.data();
  if (h[0] != 'O' || h[1] != 'V' || h[2] != 'F' || h[3] != 'R') {
    return std::unexpected("not a far terrain file (no OVFR)");
  }
  if (const std::uint16_t version = ov_base::load_u16le(h + 4); version != 1) {
    return std::unexpected(fmt::format("far file version {}; this engine reads 1", version));
  }
  FarTerrain grid;
  grid.spacing = ov_base::load_u16le(h + 6);
  grid.origin = {ov_base::load_le<std::int32_t>(h + 8), ov_base::load_le<std::int32_t>(h + 12)};
  grid.columns = ov_base::load_u32le(h + 16);
  grid.rows = ov_base::load_u32le(h + 20);
  grid.fine_origin = {ov_base::load_le<std::int32_t>(h + 24), ov_base::load_le<std::int32_t>(h + 28)};
  const float lowest = ov_base::load_le<float>(h + 32);
  const float highest = ov_base::load_le<float>(h + 36);
  const std::uint64_t body_size = ov_base::load_u32le(h + 40);

  const std::uint64_t points = grid.columns * grid.rows;  // two u32: cannot wrap in 64 bits
  // The size is settled before inflating, so a header cannot ask for more than the cap. A grid of
  // 3 × 2 points must declare 54 bytes; an empty optional from `body_for` compares unequal to any
  // size and is refused too.
  if (body_size > kMaxFarBody || body_for(points) != body_size) {
    return std::unexpected(fmt::format("body of {} bytes for {} points", body_size, points));
  }
  auto body = ov_platform::inflate::inflate_raw(file.subspan(kHeaderBytes), body_size);
  if (!body) return std::unexpected("inflating: " + body.error());
  // A stream may end early and inflate to less than declared; `decode_planes` would then read past
  // the end of the body.
  if (body->size() != body_size) {
    return std::unexpected(fmt::format("body is {} bytes, expected {}", body->size(), body_size));
  }
  decode_planes(*body, lowest, highest, grid);
  return grid;
}

float FarTerrain::height_at(double x, double z) const {
  if (columns == 0 || rows == 0) return 0.0f;
  const double last_column = static_cast<double>(columns - 1);
  const double last_row = static_cast<double>(rows - 1);
  // max_num turns a NaN (a NaN point, or a spacing of 0 at the origin) into column or row 0.
  const double fx = std::min(ov_base::max_num((x - origin[0]) / spacing, 0.0), last_column);
  const double fz = std::min(ov_base::max_num((z - origin[1]) / spacing, 0.0), last_row);
  // The cell index stops at columns - 2, so a point on the last column uses the last cell with a
  // full weight. With 5 columns and fx = 4, i is 3, i1 is 4 and tx is 1.
  const std::uint64_t i = std::min(ov_base::saturating_cast<std::uint64_t>(std::floor(fx)), columns < 2 ? 0 : columns - 2);
  const std::uint64_t j = std::min(ov_base::saturating_cast<std::uint64_t>(std::floor(fz)), rows < 2 ? 0 : rows - 2);
  // With a single column or row both indices are 0, and the blend is of a point with itself.
  const std::uint64_t i1 = std::min(i + 1, columns - 1);
  const std::uint64_t j1 = std::min(j + 1, rows - 1);
  const float tx = static_cast<float>(fx - static_cast<double>(i));
  const float tz = static_cast<float>(fz - static_cast<double>(j));
  const float h00 = heights[j * columns + i];
  const float h10 = heights[j * columns + i1];
  const float h01 = heights[j1 * columns + i];
  const float h11 = heights[j1 * columns + i1];
  // Blends along x on both rows, then along z. Corners 10, 20 and 30, 40 with tx = 0.5 and tz =
  // 0.25 give a = 15, b = 35 and a height of 20.
  const float a = h00 + (h10 - h00) * tx;
  const float b = h01 + (h11 - h01) * tx;
  return a + (b - a) * tz;
}

std::vector<std::array<std::int32_t, 2>> far_tile_helper(const TileGrid& grid, double x, double z, double reach) {
  struct Found {
    double distance;
    std::int32_t column, row;
  };
  std::vector<Found> found;
  for (std::int32_t r = 0; r < grid.rows; ++r) {
    for (std::int32_t c = 0; c < grid.columns; ++c) {
      const double tx = static_cast<double>(grid.origin_x) + 1024.0 * c;
      const double tz = static_cast<double>(grid.origin_z) + 1024.0 * r;
      // The gap to the square along one axis, 0 inside it or on its border: for a tile from 0 to
      // 1024, x = 1100 gives 76. A NaN coordinate stays NaN because it comes first in the list,
      // and the test against `reach` then drops the tile.
      const double dx = std::max({tx - x, 0.0, x - tx - 1024.0});
      const double dz = std::max({tz - z, 0.0, z - tz - 1024.0});
      const double distance = std::sqrt(dx * dx + dz * dz);
      if (reach >= distance) found.push_back({distance, c, r});
    }
  }
  // Ties are common, since up to four tiles touching the point all have distance 0. `std::sort`
  // does not keep the order of equals, so column and row make the result the same on each run.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (const auto order = ov_base::total_cmp(a.distance, b.distance); order != 0) return order < 0;
    if (a.column != b.column) return a.column < b.column;
    return a.row < b.row;
  });
  std::vector<std::array<std::int32_t, 2>> tiles;
  tiles.reserve(found.size());
  for (const Found& f : found) tiles.push_back({f.column, f.row});
  return tiles;
}

}  // namespace ov_world::far
