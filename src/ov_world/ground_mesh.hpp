// This file defines `build_ground_mesh`, the body of one "ground-mesh" job: from a chunk's shared content it
// builds the chunk's whole ground mesh, 65 × 65 packed vertices one metre apart covering the chunk edge to
// edge, an index list with the cave openings cut out when there are any, and the flat-shaded triangles of
// the chunk's cave walls and rock outcrops, lit by the cave light.
//
// The job runs the paint pass (paint_pass.hpp) and the colour pass (colour_pass.hpp), computes normals,
// stream beds and rock shares, and packs each vertex. The packing of the paint belongs to the renderer
// (`ov_render::terrain::pack_vertex`), which this library may not call: the caller hands it in.
//
// Names: the chunk's cave solids are `ChunkData::mesh_a` (material per triangle in `triangle_bytes`, shade
// per vertex in `vertex_values`), its rock solids `mesh_b`; the ground kinds are `ground_a`, the second
// ground byte `ground_b`.
#pragma once

#include "ov_world/chunk_data.hpp"
#include "ov_world/colour_pass.hpp"
#include "ov_world/falls.hpp"
#include "ov_world/ground_inputs.hpp"
#include "ov_world/paint_pass.hpp"
#include "ov_world/regions.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_world::ground {

// One vertex of the terrain mesh, 40 bytes little-endian: height f32; normal snorm8 × 4 (w canopy); colour
// unorm8 × 4 (sRGB, a rock share); tint unorm16 × 4; attrs, floor, cobble, mats unorm8 × 4 each; rock
// unorm8 × 4 (rock share, bed share, 0, 0).
struct GroundVertex {
  std::array<std::uint8_t, 40> bytes{};
  friend bool operator==(const GroundVertex&, const GroundVertex&) = default;
};

// One vertex of the solids, 24 bytes: position f32 × 3 (chunk-local); face normal snorm8 × 4 (w 0); colour
// unorm8 × 4 (sRGB, a rock share); cave unorm8 × 4 (daylight share, glow × 127.5, 255 on cave surfaces, 0).
struct SolidVertex {
  std::array<std::uint8_t, 24> bytes{};
  friend bool operator==(const SolidVertex&, const SolidVertex&) = default;
};
static_assert(sizeof(GroundVertex) == 40 && sizeof(SolidVertex) == 24, "records travel as raw bytes");

// A built ground mesh.
struct GroundMesh {
  std::vector<GroundVertex> vertices;                  // 4,225 in grid order
  std::optional<std::vector<std::uint16_t>> indices;   // only when cave openings were cut out
  std::optional<std::vector<SolidVertex>> solids;      // three per triangle, cave walls first, then rock
  float solids_low = 0.0f;                             // lowest solid y, +inf without solids
  float solids_high = 0.0f;                            // highest solid y, −inf without solids
  float min_height = 0.0f;                             // over the grid and the solids, NaN skipped
  float max_height = 0.0f;
  friend bool operator==(const GroundMesh&, const GroundMesh&) = default;
};

// Writes a vertex's paint attributes (21 floats in the paint's packing order) into bytes 7 and 12–35.
using VertexPacker = void (*)(const std::array<float, 21>& attributes, std::array<std::uint8_t, 40>& vertex);

// The vertex pass over a chunk whose heights hold 4,225 values: per vertex its height, normal (one-sided
// differences on the border), colour word, rock and bed shares, then the packed paint. Returns the lowest
// and highest height (NaN skipped; +inf and −inf when all are NaN).
std::pair<float, float> vertex_pass(const chunk_data::ChunkData& chunk, std::span<const ground_paint::GroundPaint> paint,
                                    std::span<const ColourWord> colours, VertexPacker pack,
                                    std::span<GroundVertex> vertices);

// The index list of the full grid with every quad left out whose four corners all carry a cave floor
// value; nothing when no quad was left out. `full` is the renderer's full grid list (24,576 indices).
std::optional<std::vector<std::uint16_t>> cut_cave_openings(std::span<const float> cave_floor,
                                                            std::span<const std::uint16_t> full);

// The chunk's ground mesh, or nothing when its heights do not hold 4,225 values. Pure; any thread.
std::optional<GroundMesh> build_ground_mesh(const std::shared_ptr<const chunk_data::ChunkData>& content,
                                            const regions::RegionMap* regions,
                                            std::span<const Fall> falls, const PavingTable* paving,
                                            VertexPacker pack, std::span<const std::uint16_t> full_indices);

}  // namespace ov_world::ground
