// This file defines `FarRockTile`, a decoded far rock tile (a square grid of points 4 m apart, each with a
// height and a kind byte), and the two samplers the middle-distance cliff meshes are built with:
// `height_at`, the bilinear height at a world point, and `class_at`, the kind byte of the nearest point.
//
// The tile's file reader and its steep-chunk mask belong with the far terrain layers; this file holds the
// tile as those readers fill it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ov_world::far_rock {

// One far rock tile. Point (c, r), column c along x and row r along z, is entry c + side × r of each list
// and lies at world (origin x + 4c, origin z + 4r).
struct FarRockTile {
  std::vector<float> heights;            // side × side heights, metres
  std::vector<std::uint8_t> kinds;       // side × side kind bytes (the samplers' "classes")
  std::vector<std::uint8_t> steep;       // the 16 × 16 steep-chunk mask, filled by the tile's reader
  std::uint64_t side = 0;                // points along each axis
  std::array<std::int32_t, 2> origin{};  // world x and z of point (0, 0), whole metres
};

// The height of the tile at world point (x, z): the point is clamped onto the grid and the four grid points
// of its cell are blended, along x first. The tile must be whole (side at least 2, side × side heights);
// a tile that is not stops the program.
double height_at(const FarRockTile& tile, double x, double z);

// The kind byte of the grid point nearest to world point (x, z), clamped onto the grid (halves round away
// from zero). The tile must be whole, as for `height_at`.
std::uint8_t class_at(const FarRockTile& tile, double x, double z);

}  // namespace ov_world::far_rock
