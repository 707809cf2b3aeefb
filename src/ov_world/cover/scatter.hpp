// This file defines the cover scatter: the deterministic growth of one chunk's ground cover, one 16 m
// tile per call, into a list of `CoverPlant` items. `grow_tile` runs a tile's stages in order: the kind
// budget, plant placement, edge plants, field crops, grass blades and cards, tufts, ground-class props and
// carpet. The stages live in their own files (placement.cpp, edge_plants.cpp, field_crops.cpp, grass.cpp,
// carpet.cpp) and share the tile context of tile.hpp; the driver that builds the state and finishes the
// list is grow.hpp.
#pragma once

#include "ov_world/cover/ground_layers.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_world::cover {

// One placed ground-cover item, in the layout the cover presenter reads (47 bytes of fields).
struct CoverPlant {
  std::array<float, 2> lean{};  // x and z of the direction the item tilts towards; 0, 0 upright
  float x = 0.0f;               // chunk-local metres
  float y = 0.0f;               // world height of the base, metres
  float z = 0.0f;               // chunk-local metres
  float yaw = 0.0f;             // radians, 0 to 2π
  float width = 0.0f;           // width scale
  float height = 0.0f;          // height scale
  float shade = 0.0f;           // brightness factor
  float tilt = 0.0f;            // -0.15 to 0.15 for plants
  float wood_shade = 0.0f;      // 0 when grown; the driver fills it from the shade layer
  std::uint16_t draw_kind = 0;  // 0-119 plant kind; 120 blade; 121 tuft; 122-129 prop; 132-135 carpet; 138 card
  std::uint8_t variant = 0;     // model variant and colour choice
  friend bool operator==(const CoverPlant&, const CoverPlant&) = default;
};

// Draw kinds past the plant kinds.
inline constexpr std::uint16_t kGrassBlade = 120;
inline constexpr std::uint16_t kTuft = 121;
inline constexpr std::uint16_t kFirstProp = 122;
inline constexpr std::uint16_t kFirstCarpet = 132;
inline constexpr std::uint16_t kGrassCard = 138;

// One (kind, weight) pair of the calm grid.
struct CalmWeight {
  std::uint16_t kind = 0;
  float weight = 0.0f;
  friend bool operator==(const CalmWeight&, const CalmWeight&) = default;
};

inline constexpr std::size_t kCalmSide = 33;
inline constexpr std::size_t kCalmPoints = kCalmSide * kCalmSide;  // 1089
inline constexpr std::uint64_t kTileCount = 16;

// The working record of one chunk's growth, owned by the job that grows it.
struct CoverGrowState {
  GroundLayers layers;                        // the chunk's ground layers, with the shared chunk data, origin and seed
  std::vector<std::vector<CalmWeight>> calm;  // 1089 entries 2 m apart (col + 33 row), or none without detail
  std::vector<CoverPlant> output;
  std::uint64_t tile = 0;  // next tile, 0 to 16
  bool detail = true;      // false: tufts only, the whole chunk in one call
};

// Grows the next tile; true when no tile is left. Without detail it grows the whole chunk's tufts at once.
bool grow_tile(CoverGrowState& state);

// The ground height at a chunk-local point (x and z clamped to [0, 63.9999]), from the two triangles of
// its square metre split from (i + 1, j) to (i, j + 1).
float chunk_height_at(const chunk_data::ChunkData& terrain, float x, float z);

// Whether a point is under water (the highest non-NaN water of its four corners lies above the ground),
// and the ground height there.
struct WaterTest {
  bool under = false;
  float height = 0.0f;
};
WaterTest under_water(const chunk_data::ChunkData& terrain, float x, float z);

// The distance in half metres (0 to 7) from each of a tile's 17 × 17 vertices to the nearest ground-class-7
// vertex within 4 m around the tile, index x + 17 z; none when there is no such vertex.
using EdgeGrid = std::array<std::uint8_t, 17 * 17>;
std::optional<EdgeGrid> edge_distance_grid(const chunk_data::ChunkData& terrain, int x0, int z0);

// Appends the tufts whose position lies in [x_start, x_end) × [z_start, z_end), chunk-local metres.
void scatter_tufts(CoverGrowState& state, int x_start, int z_start, int x_end, int z_end);

// Appends the carpet of the tile at (x0, z0).
void scatter_carpet(CoverGrowState& state, int x0, int z0);

}  // namespace ov_world::cover
