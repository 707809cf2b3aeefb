// This file defines `FarRockTile`, a decoded far rock tile (a square grid of points 4 m apart, each with a
// height and a kind byte), its file reader `read_far_rock` with the tile's steep-chunk mask, and the two
// samplers the middle-distance cliff meshes are built with: `height_at`, the bilinear height at a world
// point, and `class_at`, the kind byte of the grid point at the low corner of the point's cell.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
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

  // Replaces `steep` with a fresh 16 × 16 mask of the chunks, starting 16 m inside the grid, that hold a
  // point steeper than its kind allows. Byte a + 16 b stands for the chunk whose low corner lies at
  // (origin x + 16 + 64 a, origin z + 16 + 64 b).
  void build_steep_mask();
  // The mask byte of chunk (i, j): 1 for a steep chunk, 0 otherwise and for a chunk outside the tile.
  std::uint8_t steep_at(std::int32_t i, std::int32_t j) const;
};

// The most points a side a rock tile file may hold. A file of one point or none is a sound tile (its steep
// mask is all zero); the samplers need a whole cell, so whoever samples a tile checks its side first.
inline constexpr std::uint64_t kMaxRockSide = 4096;

// Reads one far rock tile file ("far/rock/" i "_" j ".bin") from its bytes, with its steep mask built.
// Fails with one line of text when the bytes are not a whole rock tile of version 1 with 4 m spacing and
// at most 4096 points a side.
std::expected<FarRockTile, std::string> read_far_rock(std::span<const std::uint8_t> file);

// The slope a rock point of ground kind `kind` may have before it counts as steep (and cliff faces start to
// push out); none for the kinds that never do (7 and 16).
std::optional<double> rock_slope_limit(std::uint8_t kind);

// The height of the tile at world point (x, z): the point is clamped onto the grid and the four grid points
// of its cell are blended, along x first. The tile must be whole (side at least 2, side × side heights);
// a tile that is not stops the program.
double height_at(const FarRockTile& tile, double x, double z);

// The kind byte of the grid point nearest to world point (x, z), clamped onto the grid (halves round away
// from zero). The tile must be whole, as for `height_at`.
std::uint8_t class_at(const FarRockTile& tile, double x, double z);

}  // namespace ov_world::far_rock
