// This file defines the world map's picture pyramid: where its files lie in the data folder (the index, the
// icon sheet, `map_tile_path` of each tile), which the map screen reads and the sample world writes, and
// `map_tile_range`, which tiles of one level cover a rectangle of the world. The map screen uses it to choose
// a level and to ask for tiles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ov_world {

inline constexpr std::string_view kMapIndexPath = "map/index.txt";
inline constexpr std::string_view kMapIconsPath = "map/icons.png";
// The file of tile (`i`, `j`) (column, row) of level `level`: "map/{level}/{i}_{j}.png".
std::string map_tile_path(std::uint32_t level, std::uint32_t i, std::uint32_t j);

// The world map pyramid as its index file describes it.
struct MapIndex {
  double origin = 0;        // world x and z of the pyramid's corner, metres
  double size = 0;          // metres covered along each axis
  double mpp = 0;           // metres per picture pixel at level 0
  std::uint32_t levels = 0;
  std::uint32_t tile = 0;   // pixels per tile side
};

// The tiles of level `level` over the rectangle (x0, z0)–(x1, z1): first column, last column, first row,
// last row. At level L a tile spans 2^(L mod 32) × mpp × tile metres. Each value is limited to the level's
// tiles (0 to n − 1); NaN gives 0.
std::array<std::uint32_t, 4> map_tile_range(const MapIndex& map, std::uint32_t level, double x0, double z0, double x1,
                                             double z1);

}  // namespace ov_world
