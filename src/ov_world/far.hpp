// This file defines `FarTerrain`, a decoded far terrain grid (the coarse grid of the whole world, a fine
// 1024 m tile, or an entry of the beyond container): heights, colours and the other per-point planes with
// the header values that place them. Decoded grids are immutable and shared read-only between threads.
//
// The file reader and the grid's queries belong with the far terrain layers; this file holds the grid as
// they fill it. Job lanes carry grids as attachments (record_codecs.hpp), where they are called far tiles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ov_world::far {

// One far terrain grid. Point (c, r), column c along x and row r along z, is entry r × columns + c of each
// plane and lies at world (origin x + c × spacing, origin z + r × spacing).
struct FarTerrain {
  std::vector<float> heights;                        // metres
  std::vector<std::array<std::uint8_t, 3>> colours;  // red, green, blue (sRGB)
  std::vector<float> quarter_values;                 // the quarter-step plane, byte × 0.25
  std::vector<std::uint8_t> water;                   // water share: 0 dry land, 255 open water
  std::vector<float> snow_line;                      // metres
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  std::array<std::int32_t, 2> fine_origin{};  // corner of the fine tile grid, whole metres
  std::array<std::int32_t, 2> origin{};       // world x and z of point (0, 0), whole metres
  std::uint32_t spacing = 0;                  // metres between neighbouring points
  friend bool operator==(const FarTerrain&, const FarTerrain&) = default;
};

}  // namespace ov_world::far
