// This file defines the far terrain meshes and their builder: `FarLevel` (the four kinds of far mesh),
// `FarVertex` (the far pass's 24-byte vertex), `FarMeshRequest` (one job of the "far-mesh" lane), `FarMesh`
// (its result), `build_far_mesh`, and the lane's wire forms.
//
// A tile mesh (`Fine`, `FineFar`, `Coarse`) is a square grid of N × N vertices sampled from 128 cells of its
// height map, followed by the skirts of the renderer's skirt lines (`ov_render::far::skirt_lines`), each line
// N vertices on the surface and N hanging below it. Every mesh of a level has the same layout, so the far
// pass draws them all with one shared index list and the tile meshes carry no indices. A beyond mesh covers
// its whole map and carries its own triangles. The presenter that asks for meshes is far.hpp.
#pragma once

#include "ov_base/unwritten.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_world/far.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::far {

// The lane's name.
inline constexpr std::string_view kFarMeshLane = "far-mesh";

// The kind of a far mesh; the tile levels' numbers are the renderer's far levels.
enum class FarLevel : std::uint8_t {
  Fine = 0,     // one 1024 m fine tile, every sample: 129 a side
  FineFar = 1,  // one fine tile, every second sample: 65 a side
  Coarse = 2,   // one 4096 m block of the coarse map: 129 a side
  Beyond = 3,   // one whole map of the beyond list
};

// "Fine", "FineFar", "Coarse", "Beyond"; any other value "Beyond" (a level read from bytes).
std::string_view level_name(FarLevel level);

// The far pass's vertex.
struct FarVertex {
  float position[3];        // metres from the mesh's corner sample
  std::int8_t normal[4];    // x, y, z as clamp(n, −1, 1) × 127 rounded half away from zero, then 0
  std::uint8_t colour[4];   // red, green, blue (sRGB), then the water byte (0 dry, 255 open water)
  float snow_line;          // metres; the largest f32 when the map has no snow line for the sample
};
static_assert(sizeof(FarVertex) == 24, "the far pass reads 24-byte vertices");

// The snow line of a sample the map has none for.
inline constexpr float kNoSnowLine = 3.4028235e38f;

using SharedMap = std::shared_ptr<const ov_world::far::FarTerrain>;
using SharedBeyond = std::shared_ptr<const std::vector<ov_world::far::FarTerrain>>;

// One far mesh to build.
struct FarMeshRequest {
  SharedMap map;         // the fine tile's map (Fine, FineFar) or the coarse map (Coarse); null for Beyond
  SharedBeyond beyond;   // only for Beyond
  std::int32_t x = 0;    // world metres of the mesh's corner: tile or block corner, or the beyond map's origin
  std::int32_t z = 0;
  std::uint32_t index = 0;  // tile or block column, or the index in the beyond list
  FarLevel level = FarLevel::Fine;
  std::uint8_t canopy = 0;  // 1: tile surfaces carry the map's canopy heights
};

// A built far mesh.
struct FarMesh {
  // Grown a row or a skirt line at a time and written at once, so not zeroed first.
  std::vector<FarVertex, ov_base::UnwrittenAllocator<FarVertex>> vertices;
  std::vector<std::uint32_t> indices;  // triangle corners; empty for the tile levels
  float min_height = 0;  // over every vertex, skirt bottoms included; NaN heights passed over
  float max_height = 0;  // over the grid vertices only
  float size_x = 0;      // metres
  float size_z = 0;
};

// Per level: samples a side (0 for Beyond, whose map decides), sample step and skirt depth in metres.
struct LevelShape {
  std::uint32_t samples = 0;
  std::uint32_t step = 1;
  float skirt_depth = 0;
};
LevelShape level_shape(FarLevel level);

// Builds the request's mesh; nothing when it has no map, or its window does not fit its map (a corner before
// the map's first sample, a window past its last, a spacing of 0, too few samples in a plane).
std::optional<FarMesh> build_far_mesh(const FarMeshRequest& request);

// The request's bytes: map flag and id, beyond flag and id, index (u32), x, z (i32), level, canopy (u8); the
// attachments carry the map (a far tile) and the list (far tiles).
ov_platform::LaneMessage encode_far_mesh_request(const FarMeshRequest& request);

// The attachment body of a beyond list: the count (u64), then each map as a far tile.
std::vector<std::uint8_t> encode_beyond_list(std::span<const ov_world::far::FarTerrain> maps);

// A result's bytes: u8 0 (no mesh), or 1, the vertex count (u64) and vertices, minimum, maximum, size x and z
// (f32), the index count (u64) and indices.
std::vector<std::uint8_t> encode_far_mesh(const std::optional<FarMesh>& mesh);
// A result from its bytes, or the reader's error text; bytes after the result are an error.
std::expected<std::optional<FarMesh>, std::string> decode_far_mesh(std::span<const std::uint8_t> bytes);

}  // namespace ov_app::far
