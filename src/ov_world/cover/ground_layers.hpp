// This file defines `GroundLayers`, the per-point layers of one chunk that the vegetation and the ground
// presenters read: the kind of ground, altitude, slope, wetness, shore, snow, canopy shade, closeness to
// stones, the blocked quarter-metre cells, the conifer share, the field crops and the region tint. They
// are computed on demand by `ground_layers` from the chunk's decoded data and the world's optional region
// map, never stored, and come out the same on every machine.
//
// Every grid has 65 × 65 points one metre apart, index c + 65 r (column c along world x, row r along
// world z), point (c, r) at world (origin x + c, origin z + r). `blocked` alone is 256 × 256 cells of
// 0.25 m. The crop cells are filled by crop_fields.hpp.
//
// Names: the vegetation's ground class is `ChunkData::ground_a` and its second class `ChunkData::ground_b`;
// every collider of the chunk's solids counts as a solid of shape tag 0. Chunk data carries no building
// footprints yet, so the blocked cells come from solids and boulders only.
#pragma once

#include "ov_world/chunk_data.hpp"
#include "ov_world/regions.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_world::cover {

// The 21 ground kinds; the value indexes `kGroundKindNames`.
enum class GroundKind : std::uint8_t {
  Meadow,
  Fields,
  Forest,
  Pines,
  Dark,
  Moor,
  Fen,
  Rock,
  Snow,
  Water,
  Shore,
  Downs,
  Autumn,
  Blossom,
  Ice,
  Redrock,
  Glowcap,
  Gorgefloor,
  Drowned,
  Urskogen,
  Dell,
};
inline constexpr std::array<std::string_view, 21> kGroundKindNames{
    "meadow", "fields", "forest",  "pines", "dark",    "moor",    "fen",        "rock",    "snow",     "water", "shore",
    "downs",  "autumn", "blossom", "ice",   "redrock", "glowcap", "gorgefloor", "drowned", "urskogen", "dell"};

// The name of a ground kind.
std::string_view ground_kind_name(GroundKind kind);
// The ground kind of an exact, case-sensitive name, or none.
std::optional<GroundKind> ground_kind_of(std::string_view name);

// The field crop of one point; only `planted` = 1 gives the other fields meaning.
struct CropCell {
  std::uint64_t planted = 0;     // 1: a crop grows here
  std::array<double, 2> rows{};  // unit direction of the crop rows, x then z
  std::uint64_t crop = 0;        // plant kind index
  double edge = 0.0;             // metres to the nearest field edge
  friend bool operator==(const CropCell&, const CropCell&) = default;
};

inline constexpr std::size_t kLayerSide = 65;
inline constexpr std::size_t kLayerPoints = kLayerSide * kLayerSide;  // 4225
inline constexpr std::size_t kBlockedSide = 256;                      // 0.25 m cells a row

// The ground layers of one chunk.
struct GroundLayers {
  std::vector<GroundKind> ground_kind;
  std::vector<float> altitude;        // height / altitude scale
  std::vector<float> south_lowland;   // 0..1, 0 without a region map
  std::vector<float> deep_wood;       // 0..1 inside woodland regions
  std::vector<float> glade;           // 0..1 inside woodland regions where deep_wood is 0
  std::vector<float> slope;           // metres of rise per metre
  std::vector<float> wetness;         // 0..1 closeness to open water
  std::vector<std::uint8_t> shore;    // 1 right beside water less than 2.5 m below
  std::vector<float> snow;            // 0..1
  std::vector<float> shade;           // 0..1 canopy shade
  std::vector<float> stone_shade;     // 0..1 closeness to boulders, trunks and ground class 7
  std::vector<std::uint8_t> blocked;  // 256 × 256, index row × 256 + column; 1 where no cover grows
  std::vector<float> conifer;         // 0..1 conifer share of nearby trees
  std::vector<CropCell> crops;
  std::vector<std::array<float, 3>> region_tint;  // 1, 1, 1 without a region map
  std::shared_ptr<const chunk_data::ChunkData> chunk;
  double origin_x = 0.0;  // 64 i
  double origin_z = 0.0;  // 64 j
  double snow_line = 1300.0;
  double altitude_scale = 1000.0;
  std::uint32_t seed = 20261110;
};

// What a model path's first segment says of a tree.
enum class TreeClass : std::uint8_t { Broadleaf = 0, Conifer = 1, NotTree = 2 };
TreeClass tree_class(std::string_view model_path);

// Sets every cell of a 256 × 256 mask of 0.25 m cells that a disc of radius `radius` around the
// chunk-local point (x, z) overlaps. A mask of another size stops the program.
void mark_disc(std::span<std::uint8_t> mask, double x, double z, double radius);

// The ground layers of a chunk, or none when its heights grid does not hold exactly 4225 values. Other
// grids may be short: water reads as none and the class grids as class 0 past their end. Pure.
std::optional<GroundLayers> ground_layers(std::shared_ptr<const chunk_data::ChunkData> chunk,
                                          const regions::RegionMap* regions);

}  // namespace ov_world::cover
