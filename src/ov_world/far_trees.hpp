// This file defines the far trees layer: `FarTrees`, the tree models placed over the whole world in 1024 m
// tiles for the distant scenery, and its reader `read_far_trees` of "chunks/fartrees.bin" (magic OVFT).
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_world::far_trees {

// One far tree. Its world position is (tile x × 1024 + x, y, tile z × 1024 + z).
struct FarTree {
  float x = 0;             // metres east of the tile's corner, 0 to 1024
  float y = 0;             // metres, the tile's base height added
  float z = 0;             // metres south of the tile's corner
  float yaw = 0;           // radians, 0 to 2π
  float width_scale = 0;   // horizontal scale of the model
  float height_scale = 0;  // vertical scale of the model
  std::uint16_t model = 0;    // index into `FarTrees::model_names`
  std::uint8_t variant = 0;  // part of the named model
  friend bool operator==(const FarTree&, const FarTree&) = default;
};

// The decoded far trees file. Tiles are kept by (tile x, tile z) in key order so that any walk over them
// is the same on every run.
struct FarTrees {
  std::vector<std::string> model_names;
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<FarTree>> tiles;
  friend bool operator==(const FarTrees&, const FarTrees&) = default;
};

// The most bytes a far trees body may inflate to (256 MiB).
inline constexpr std::uint64_t kMaxFarTreesBody = std::uint64_t{256} << 20;

// Reads the far trees file from its bytes. Fails with one line of text when they are not a whole far trees
// file of version 1 or a tree names a model past the name list. A later tile with the key of an earlier one
// replaces it.
std::expected<FarTrees, std::string> read_far_trees(std::span<const std::uint8_t> file);

}  // namespace ov_world::far_trees
