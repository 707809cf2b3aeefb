#include "ov_world/far_rock.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_world::far_rock {
namespace {

// Grid coordinates of a world point, clamped to [0, side − 1] (NaN stays NaN).
std::array<double, 2> grid_point(const FarRockTile& tile, double x, double z) {
  const double last = static_cast<double>(tile.side - 1);
  return {ov_base::clamp((x - tile.origin[0]) * 0.25, 0.0, last),
          ov_base::clamp((z - tile.origin[1]) * 0.25, 0.0, last)};
}

// Stops the program unless the tile has a whole grid of at least 2 × 2 points in `list`.
template <class List>
void require_whole(const FarRockTile& tile, const List& list) {
  // side × side compared without overflow: a list of side × side entries has size / side ≥ side.
  if (tile.side < 2 || list.size() / tile.side < tile.side) {
    ov_base::fatal("far rock tile of side {} with {} entries", tile.side, list.size());
  }
}

}  // namespace

double height_at(const FarRockTile& tile, double x, double z) {
  require_whole(tile, tile.heights);
  const auto [u, v] = grid_point(tile, x, z);
  const std::uint64_t c = std::min(ov_base::saturating_cast<std::uint64_t>(std::floor(u)), tile.side - 2);
  const std::uint64_t r = std::min(ov_base::saturating_cast<std::uint64_t>(std::floor(v)), tile.side - 2);
  const std::uint64_t row = tile.side * r;
  const double h00 = tile.heights[c + row];
  const double h10 = tile.heights[c + 1 + row];
  const double h01 = tile.heights[c + row + tile.side];
  const double h11 = tile.heights[c + 1 + row + tile.side];
  const double fu = u - static_cast<double>(c);
  const double a = h00 + (h10 - h00) * fu;
  const double b = h01 + (h11 - h01) * fu;
  return a + (b - a) * (v - static_cast<double>(r));
}

std::uint8_t class_at(const FarRockTile& tile, double x, double z) {
  require_whole(tile, tile.kinds);
  const auto [u, v] = grid_point(tile, x, z);
  const std::uint64_t c = ov_base::saturating_cast<std::uint64_t>(ov_base::round_half_away(u));
  const std::uint64_t r = ov_base::saturating_cast<std::uint64_t>(ov_base::round_half_away(v));
  return tile.kinds[c + tile.side * r];
}

}  // namespace ov_world::far_rock
