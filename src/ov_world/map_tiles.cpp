/*
 * Names tile files and turns a world rectangle into clamped tile indices.
 */
#include "ov_world/map_tiles.hpp"

#include "ov_base/numeric.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_world {

std::string map_tile_path(std::uint32_t level, std::uint32_t i, std::uint32_t j) {
  return fmt::format("map/{}/{}_{}.png", level, i, j);
}

std::array<std::uint32_t, 4> map_tile_range(const MapIndex& map, std::uint32_t level, double x0, double z0, double x1,
                                             double z1) {
  // Taking the level modulo 32 keeps the shift within the type's width.
  const double span = static_cast<double>(std::uint32_t{1} << (level % 32)) * map.mpp * static_cast<double>(map.tile);
  // Tiles along a side, at least one; min_num and max_num pass over a NaN quotient.
  const double tiles = ov_base::min_num(ov_base::max_num(std::ceil(map.size / span), 1.0), 4294967295.0);
  const double last = tiles - 1.0;
  auto tile_of = [&](double value) {
    return ov_base::saturating_cast<std::uint32_t>(ov_base::clamp(std::floor((value - map.origin) / span), 0.0, last));
  };
  // Columns come first, then rows, unlike the x, z, x, z order of the arguments.
  return {tile_of(x0), tile_of(x1), tile_of(z0), tile_of(z1)};
}

}  // namespace ov_world
