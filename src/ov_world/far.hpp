// This file defines the far terrain layer: `FarTerrain`, a decoded far terrain grid (the coarse grid of the
// whole world, a fine 1024 m tile, or an entry of the beyond container), its reader `read_far_terrain`, its
// height query, and `far_tile_helper`, which lists the 1024 m tiles within reach of a point.
//
// Decoded grids are immutable and shared read-only between threads. Job lanes carry grids as attachments
// (record_codecs.hpp), where they are called far tiles. The far rock, far trees and far buildings files have
// readers of their own (far_rock.hpp, far_trees.hpp, far_buildings.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ov_world::far {

// One far terrain grid. Point (c, r), column c along x and row r along z, is entry r × columns + c of each
// plane and lies at world (origin x + c × spacing, origin z + r × spacing).
struct FarTerrain {
  std::vector<float> heights;                        // metres
  std::vector<std::array<std::uint8_t, 3>> colours;  // red, green, blue (sRGB)
  std::vector<float> quarter_values;                 // the quarter-step plane, byte × 0.25
  std::vector<std::uint8_t> water;                   // water share: 0 dry land, 255 open water
  std::vector<float> snow_line;                      // metres; above 60000 the point never shows snow
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  std::array<std::int32_t, 2> fine_origin{};  // corner of the fine tile grid, whole metres
  std::array<std::int32_t, 2> origin{};       // world x and z of point (0, 0), whole metres
  std::uint32_t spacing = 0;                  // metres between neighbouring points
  friend bool operator==(const FarTerrain&, const FarTerrain&) = default;

  // The height at world point (x, z): the bilinear blend of the four grid points around it, clamped onto
  // the grid's edge outside it. A grid without points answers 0.
  float height_at(double x, double z) const;
};

// The most bytes a far terrain body may inflate to (64 MiB): at 9 bytes a point, 7,456,540 points.
inline constexpr std::uint64_t kMaxFarBody = std::uint64_t{64} << 20;

// Reads one far terrain file (or one entry of the beyond container) from its bytes. Fails with one line of
// text when the bytes are not a whole far terrain file of version 1. Choose this reader by the file's path:
// the first bytes of a beyond container are not its own. The world set-up calls the same reader its far tile
// reader; this is its one name (the attachment decoder `record_codecs::read_far_tile` is another thing).
std::expected<FarTerrain, std::string> read_far_terrain(std::span<const std::uint8_t> file);

// A grid of 1024 m tiles: tile (c, r) is the square from (origin x + 1024 c, origin z + 1024 r) to
// (origin x + 1024 (c + 1), origin z + 1024 (r + 1)).
struct TileGrid {
  std::int32_t origin_x = 0;  // whole metres
  std::int32_t origin_z = 0;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
};

// The (column, row) of every tile of `grid` whose square lies within `reach` metres of (x, z), the tile
// holding the point and those it borders included: nearest first, ties by column, then by row. A negative
// or NaN reach finds none.
std::vector<std::array<std::int32_t, 2>> far_tile_helper(const TileGrid& grid, double x, double z, double reach);

}  // namespace ov_world::far
