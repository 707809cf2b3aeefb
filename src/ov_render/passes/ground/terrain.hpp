// This file defines the terrain pass: the streamed near ground, square chunks of 64 m drawn from a 65 × 65
// vertex grid whose 40-byte vertices carry height, normal and the weights of what covers the ground.
//
//   pieces the ground mesh job shares   `pack_vertex`, `grid_indices` (pure, safe from any thread;
//                                       `terrain_vertex.hpp`)
//   the layers' placeholder texels      `ov_world::ground_files::kLayerPlaceholders` (the world's, which the
//                                       sample world's kit also paints its ground from)
//   the pass record                     `TerrainPass`, `TerrainChunk`, `GroundPictures`, made by `build`
//   per frame                           `visible_chunks` (cull and sort), `draw_chunks`, `draw_solids`,
//                                       `draw_shadow_chunks` (a cascade's casters)
//
// The ground shader itself (layer blends, trails, paving, snow, lighting) is `internal/terrain_text.hpp`.
//
// The packed vertex is 40 bytes; `pack_vertex` writes byte 7 and bytes 12 to 35, the mesh job writes the
// height (bytes 0–3), the normal's x, y, z (4–6), the colour (8–11) and the rock bytes (36–39) itself.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/ground_detail.hpp"
#include "ov_render/face/ground/terrain_vertex.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_world/ground_files.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_render::terrain {


// One streamed chunk, as the frame sync makes it (`upload_chunk`).
struct TerrainChunk {
  ov_gpu::Buffer vertices;  // "terrain chunk": 65 × 65 vertices
  ov_gpu::Buffer place;     // "terrain chunk place": `Chunk` (offset x, y, z, 0), uniform and copy destination
  ov_gpu::BindGroup group;  // "terrain chunk" over the place
  ov_gpu::Buffer indices;   // "terrain chunk indices": own 16-bit list, used in place of the shared one
  std::uint32_t index_count = 0;
  ov_gpu::Buffer solids;  // "solids chunk": 24-byte vertices, optional
  std::uint32_t solids_count = 0;
  Vec3 offset{};              // chunk origin relative to the render origin
  float height_min = 0.0f;    // lowest vertex height relative to offset.y
  float height_max = 0.0f;    // highest
  std::array<float, 64> block_heights{};  // lowest height of each 8 × 8 m block, rows of 8; may be -inf
  std::uint32_t mesh_version = 0;  // the caller's version of the mesh the record was built from
};

// The ground pictures: the "ground pictures" layout and sampler, the "ground" uniform buffer (`seeds`), the
// 14-layer array, cobble colour and relief, snow, and the "ground pictures" group over them.
struct GroundPictures {
  ov_gpu::BindGroupLayout layout;
  ov_gpu::Sampler sampler;
  ov_gpu::Buffer ground;  // 16 bytes, zero until the frame sync writes the seeds
  ov_gpu::Texture layers, cobble_color, cobble_relief, snow;
  ov_gpu::BindGroup group;
};

struct TerrainPass {
  GroundPictures pictures;
  ov_gpu::BindGroupLayout chunk_layout;  // "terrain chunk": binding 0, uniform, vertex stage
  ov_gpu::RenderPipeline colour_with_depth;  // "mirror ground"
  ov_gpu::RenderPipeline depth_only;         // "depth ground"
  ov_gpu::RenderPipeline colour_on_prepass;  // "ground": equal depth, no writes
  ov_gpu::RenderPipeline shadow;             // "terrain ground shadow"
  ov_gpu::Buffer shared_indices;             // "terrain indices": `grid_indices`
  // The solids' pipelines and their stone group come with the cliffs; until then no solids are drawn.
  std::optional<ov_gpu::RenderPipeline> solids_shadow;
  ov_gpu::BindGroup stone_group;
  std::map<std::uint64_t, TerrainChunk> chunks;
  std::uint64_t made = 0;     // the pass's making's number (`build`), never the same for two makings; 0 unbuilt
  std::uint64_t version = 0;  // raised when chunks or their offsets change
  // Raised by the frame sync: on every rebuilt or removed chunk, and on those and every moved one.
  std::uint64_t terrain_revision = 0;
  std::uint64_t terrain_place_revision = 0;
  std::vector<std::uint64_t> main_visible, mirror_visible;  // rebuilt every frame, storage kept
};

// The ground pictures' layout, sampler, buffer and placeholders, and their group.
GroundPictures ground_pictures(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                               GroundDetail detail = GroundDetail::Full);
// The "ground pictures" group over the pictures' current textures (binding 3 a 2D-array view).
ov_gpu::BindGroup ground_bind_group(const ov_gpu::Device& device, const GroundPictures& pictures);

// The pass: ground pictures, the chunk layout, the three "terrain" pipelines (colour with depth, depth only,
// colour on equal depth) with the ground `detail`, the "terrain ground shadow" pipeline and the shared
// indices, in that order.
TerrainPass build(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const ov_gpu::BindGroupLayout& view_layout,
                  const ov_gpu::BindGroupLayout& shadow_view_layout, const ov_gpu::BindGroupLayout& cliff_paint_layout,
                  GroundDetail detail = GroundDetail::Full);

// A colour-with-depth pipeline like "mirror ground" whose ground text has `defines` (lines of "#define
// NAME") ahead of it, on the pass's layouts: for tests that compare a variant of the shader with the real one.
ov_gpu::RenderPipeline variant_pipeline(const ov_gpu::Device& device, const TerrainPass& pass,
                                        const ov_gpu::BindGroupLayout& view_layout,
                                        const ov_gpu::BindGroupLayout& cliff_paint_layout, std::string_view defines);

// What a chunk mesh brings: 169,000 vertex bytes, an optional own index list, and the heights.
struct ChunkMesh {
  std::span<const std::uint8_t> vertices;
  std::span<const std::uint16_t> indices;  // empty: the shared list
  Vec3 offset{};
  float height_min = 0.0f, height_max = 0.0f;
  std::array<float, 64> block_heights{};
};
// Makes the chunk's buffers and group and puts it into the map under `key` (replacing an older entry);
// raises the version. A mesh of any other vertex byte count stops the program.
void upload_chunk(TerrainPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint64_t key,
                  const ChunkMesh& mesh);

// The horizon's box test, true when the box is hidden: (x0, z0) the chunk's near corner, then the far
// corner's x, top and z. The horizon record passes its `rect_beyond` in this form.
using HorizonTest = std::function<bool(float x0, float z0, float x1, float top, float z1)>;

// Clears `out` and fills it with the keys of the chunks the view sees, ascending: inside the five planes of
// `view_proj` (left, right, bottom, top, near of the reversed range; no far plane), then not hidden by the
// horizon when one is given.
void visible_chunks(const std::map<std::uint64_t, TerrainChunk>& chunks, const Mat4& view_proj,
                    std::vector<std::uint64_t>& out, const HorizonTest* horizon = nullptr);

// True when the chunk's box is inside every plane (the corner furthest along each normal is not behind it).
bool box_inside(const TerrainChunk& chunk, std::span<const Vec4> planes);

// Into an open pass with group 0 set: the pipeline, group 2 the ground pictures, group 3 `cliff_paint`, the
// shared indices; per key group 1, the vertices and one indexed draw (an own list drawn whole, after which
// the shared list is set again; else 24,576 shared indices). Every key names a chunk of the map.
void draw_chunks(ov_gpu::RenderPass& pass, const TerrainPass& terrain, const ov_gpu::RenderPipeline& pipeline,
                 std::span<const std::uint64_t> keys, const ov_gpu::BindGroup& cliff_paint);

// The solids on the listed chunks: the pipeline (group 2 the stone group when there is one), then per chunk
// with solids group 1, the solids vertices and one non-indexed draw.
void draw_solids(ov_gpu::RenderPass& pass, const TerrainPass& terrain, const ov_gpu::RenderPipeline& pipeline,
                 std::span<const std::uint64_t> keys);

// A cascade's terrain casters, into the open shadow pass with group 0 the caster view: every chunk whose box
// is inside the cascade's six planes, with "terrain ground shadow", then their solids when the solids
// shadow pipeline exists. Keys in map order.
void draw_shadow_chunks(ov_gpu::RenderPass& pass, const TerrainPass& terrain, std::span<const Vec4> planes);

}  // namespace ov_render::terrain
