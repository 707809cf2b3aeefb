// This file defines the far tiles: beyond the streamed near chunks the ground is drawn as coarse height grids
// of up to 129 × 129 vertices with vertical skirts that hide the cracks between tiles of other detail.
//
//   shared lists   `skirt_lines` and `grid_indices` per level, the vertex's size and the masks' places: plain
//                  data (`far_grid.hpp`), which the far presenters build their tile vertices from
//   the record     `FarPass`: tile map, its version, the mask textures and the three shared index lists
//   per frame      `visible_tiles` (frustum, horizon, nearest first), `draw_tiles`
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/ground_detail.hpp"
#include "ov_render/face/ground/far_grid.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/ground/horizon.hpp"

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::far {

// One far tile, made and replaced by the prepare step from the far presenter's record.
struct FarTile {
  ov_gpu::Buffer vertices;  // "far tile"
  ov_gpu::Buffer place;     // "far tile place": (origin x, base y, origin z, coarse flag)
  ov_gpu::BindGroup group;  // "far tile"
  std::uint32_t level = 0;
  ov_gpu::Buffer indices;  // "far grid indices": an own list used in place of the shared one, when valid
  std::uint32_t index_count = 0;
  float origin_x = 0.0f, base_y = 0.0f, origin_z = 0.0f;
  float size_x = 0.0f, size_z = 0.0f;
  float lowest = 0.0f, highest = 0.0f;  // vertex heights relative to the base
  horizon::FarHeights heights;          // the samples the tile was made from
  bool drawn = true;  // false: kept for a later frame, neither drawn nor seen by the horizon
};

struct FarPass {
  ov_gpu::BindGroupLayout tile_layout;  // "far tile": binding 0, uniform, vertex stage
  ov_gpu::BindGroupLayout mask_layout;  // "far mask"
  std::optional<ov_gpu::RenderPipeline> depth_only;         // "far": `fs_depth`
  std::optional<ov_gpu::RenderPipeline> colour_on_prepass;  // "far": `fs_main`, equal depth
  ov_gpu::Texture near_chunks;  // "far mask": 32 × 32 R8Unorm
  ov_gpu::Texture fine_tiles;   // "far mask": 64 × 64 R8Unorm
  ov_gpu::Buffer mask_place;    // "far mask place": `MaskPlace`
  ov_gpu::BindGroup mask_group;
  std::array<ov_gpu::Buffer, kLevels> shared;  // "far indices"
  std::array<std::uint32_t, kLevels> shared_counts{};
  std::map<std::uint64_t, FarTile> tiles;
  std::uint64_t version = 0;  // raised by the prepare step whenever tiles change
  std::vector<std::uint64_t> main_visible, mirror_visible;
  // What the prepare step (`far_prepare.hpp`) last wrote into the masks and the two places (none yet in a
  // new pass), so that a frame that changes none of them writes nothing. A mask is kept as its marked texels
  // (row-major indices, ascending, each once), every other texel being 0: a frame compares its few marks,
  // not the whole mask.
  struct MaskWrites {
    std::optional<std::vector<std::uint16_t>> near_chunks;
    std::optional<std::vector<std::uint16_t>> fine_tiles;
    std::optional<std::array<float, 4>> near_place, tiles_place;
    // Kept for its storage: this frame's drawn keys (sorted).
    std::vector<std::uint64_t> drawn;
  } written;
};

// The layouts, masks (nothing masked until written), mask group and the shared index lists; the pipelines
// are made by `build_pipelines`.
FarPass build(const ov_gpu::Device& device, const ov_gpu::Queue& queue);

// Step 8's pipelines: the "far" layout [view, far tile, far mask, cliff paint], the "far.wgsl" module, then
// depth only (`fs_depth`, depth writes, greater or equal) and colour on the prepass (`fs_main`, equal). No
// culling, Rgba16Float colour, Depth32Float. A `Flat` detail leaves the rock's cells, ribs and paint out of
// `fs_main` (the depths are the same).
void build_pipelines(FarPass& pass, const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     const ov_gpu::BindGroupLayout& cliff_paint_layout,
                     terrain::GroundDetail detail = terrain::GroundDetail::Full);

// The vertex layout of a tile's buffer.
ov_gpu::VertexBufferLayout vertex_layout();

// The horizon's view of the tiles: each tile's height samples.
void each_heights(const FarPass& pass, const std::function<void(const horizon::FarHeights&)>& visit);

// Clears `out` and fills it with the keys of the tiles inside the view's five planes and, with a horizon, not
// beyond it; nearest first by the horizontal distance from `eye` to the tile's centre.
void visible_tiles(const std::map<std::uint64_t, FarTile>& tiles, const Mat4& view_proj, Vec3 eye,
                   std::vector<std::uint64_t>& out, const horizon::Horizon* horizon = nullptr);

// Into an open pass with group 0 set: the pipeline, group 2 the masks, group 3 `cliff_paint`; per tile its own
// list or its level's shared list (set again only when the level changes), group 1, the vertices and one
// indexed draw of the whole list. Every key names a tile of the map.
void draw_tiles(ov_gpu::RenderPass& pass, const FarPass& far, const ov_gpu::BindGroup& cliff_paint,
                const ov_gpu::RenderPipeline& pipeline, std::span<const std::uint64_t> keys);

}  // namespace ov_render::far
