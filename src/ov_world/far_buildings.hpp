// This file defines the decoded far buildings data: per 1024 m tile, the chunks whose distant building
// triangles it holds. Job lanes carry tiles and chunks as "groups" and "items" (record_codecs.hpp).
//
// The file reader belongs with the far layers; this file holds the records as it fills them.
#pragma once

#include <cstdint>
#include <vector>

namespace ov_world::far_buildings {

// One chunk's far building triangles: per triangle three vertices of x, y, z (u16 each) and three colours.
struct FarBuildingChunk {
  std::int32_t i = 0;  // the chunk's coordinate
  std::int32_t j = 0;
  std::int32_t base = 0;              // a height in 1/256 m added to every vertex y
  std::vector<std::uint16_t> coords;  // 9 per triangle
  std::vector<std::uint8_t> colours;  // 9 per triangle, sRGB
  friend bool operator==(const FarBuildingChunk&, const FarBuildingChunk&) = default;
};

// One 1024 m tile of far buildings.
struct FarBuildingTile {
  std::int32_t x = 0;  // the tile's coordinate
  std::int32_t z = 0;
  std::vector<FarBuildingChunk> chunks;
  friend bool operator==(const FarBuildingTile&, const FarBuildingTile&) = default;
};

}  // namespace ov_world::far_buildings
