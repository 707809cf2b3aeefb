// This file defines the decoded far buildings data: per 1024 m tile, the chunks whose distant building
// triangles it holds, and `read_far_buildings`, the reader of "far/buildings.bin" (magic OVFB). Job lanes
// carry tiles and chunks as "groups" and "items" (record_codecs.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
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

// The far buildings file: its tiles in file order.
using FarBuildings = std::vector<FarBuildingTile>;

// The most bytes a far buildings body may inflate to (512 MiB).
inline constexpr std::uint64_t kMaxFarBuildingsBody = std::uint64_t{512} << 20;

// Reads "far/buildings.bin" from its bytes. Fails with one line of text when they are not a whole far
// buildings file of version 1, a chunk is filed under a tile that does not hold it, or bytes follow the last
// tile. Choose this reader by the file's path: "far/beyond.bin" begins with the same four bytes.
std::expected<FarBuildings, std::string> read_far_buildings(std::span<const std::uint8_t> file);

}  // namespace ov_world::far_buildings
