/*
 * Draws the far tiles twice over the same geometry: a depth prepass, then a colour pass that keeps
 * only fragments of equal depth. `build` makes the layouts, masks and shared index lists, and
 * `build_pipelines` needs those layouts, so it has to run after it. Each frame `visible_tiles`
 * turns the tile map into a sorted list of keys, and `draw_tiles` looks each key up in the map
 * again. The map must therefore keep those tiles between the two calls.
 */
#include "ov_render/passes/ground/far.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/passes/ground/internal/far_text.hpp"
#include "ov_render/passes/ground/internal/terrain_text.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/core/view_planes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace ov_render::far {

FarPass build(const ov_gpu::Device& device, const ov_gpu::Queue& queue) {
  using ov_gpu::BindingType;
  using ov_gpu::ShaderStage;
  FarPass f;
  f.tile_layout = device.create_bind_group_layout(
      {"far tile", {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::UniformBuffer}}});
  // The group has no sampler, so the shader can only load whole texels, and a mark never blends
  // into the neighbouring cell.
  f.mask_layout = device.create_bind_group_layout(
      {"far mask",
       {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat}}});
  const auto mask_texture = [&device](std::uint32_t side) {
    ov_gpu::TextureDescriptor d;
    d.label = "far mask";
    d.size = {side, side, 1};
    d.format = ov_gpu::TextureFormat::R8Unorm;
    // Copy source as well, so that the masks can be read back to be checked.
    d.usage = ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::CopySrc | ov_gpu::TextureUsage::TextureBinding;
    return device.create_texture(d);
  };
  // These sides have to agree with the fourth value of each `MaskPlace` entry, which `masked` uses
  // as the row length.
  f.near_chunks = mask_texture(32);
  f.fine_tiles = mask_texture(64);
  f.mask_place = device.create_buffer(
      {"far mask place", sizeof(MaskPlace),
       ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc, false});
  const MaskPlace initial;
  timing::write_buffer(queue, f.mask_place, 0, std::as_bytes(std::span(&initial, 1)));
  // The group holds views of these very textures, so mask updates must write into them; a
  // replacement texture would stay unseen until the group is made again.
  f.mask_group = device.create_bind_group({"far mask",
                                           f.mask_layout,
                                           {{.binding = 0, .buffer = f.mask_place},
                                            {.binding = 1, .view = f.near_chunks.create_view()},
                                            {.binding = 2, .view = f.fine_tiles.create_view()}}});
  for (std::uint32_t level = 0; level < kLevels; ++level) {
    // Level 1, for example, has 64 × 64 surface quads and 4 skirts of 64 quads, 6 indices each:
    // (4096 + 256) × 6 = 26112.
    const std::vector<std::uint32_t> indices = grid_indices(level);
    f.shared[level] = device.create_buffer({"far indices", indices.size() * sizeof(std::uint32_t),
                                            ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst, false});
    timing::write_buffer(queue, f.shared[level], 0, std::as_bytes(std::span(indices)));
    f.shared_counts[level] = static_cast<std::uint32_t>(indices.size());
  }
  return f;
}

ov_gpu::VertexBufferLayout vertex_layout() {
  using ov_gpu::VertexFormat;
  // The attributes are packed without gaps, 12 + 4 + 4 + 4 = 24 bytes, and must match the order in
  // which the tile vertices are written.
  return {kVertexBytes,
          ov_gpu::VertexStepMode::Vertex,
          {{VertexFormat::Float32x3, 0, 0},
           {VertexFormat::Snorm8x4, 12, 1},
           {VertexFormat::Unorm8x4, 16, 2},
           {VertexFormat::Float32, 20, 3}}};
}

void build_pipelines(FarPass& pass, const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     const ov_gpu::BindGroupLayout& cliff_paint_layout, terrain::GroundDetail detail) {
  const ov_gpu::PipelineLayout layout =
      device.create_pipeline_layout({"far", {view_layout, pass.tile_layout, pass.mask_layout, cliff_paint_layout}});
  std::vector<std::string_view> pieces{internal::far_text()};
  // The define goes in front because it has to precede the shader text that tests it.
  if (detail == terrain::GroundDetail::Flat) pieces.insert(pieces.begin(), terrain::internal::kFlatReliefDefine);
  const ov_gpu::ShaderModule module = device.create_shader_module("far.wgsl", compose_shader(pieces));
  const auto make = [&](bool colour) {
    ov_gpu::RenderPipelineDescriptor d;
    d.label = "far";
    d.layout = layout;
    d.module = module;
    d.entry = colour ? "fs_main" : "fs_depth";
    d.buffers = {vertex_layout()};
    // `grid_indices` gives each skirt the same index order whichever way it faces, so culling by
    // winding could drop some of them.
    d.cull_mode = ov_gpu::CullMode::None;
    // Depth is reversed, nearer being greater. The colour pass writes no depth and passes only on
    // equality, so both entry points must compute identical positions.
    d.depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, !colour,
                                                colour ? ov_gpu::CompareFunction::Equal
                                                       : ov_gpu::CompareFunction::GreaterEqual};
    // The depth pipeline still names the colour target, with writes masked off, because a
    // pipeline's targets must match the attachments of the pass it is used in.
    d.targets = {{.format = ov_gpu::TextureFormat::Rgba16Float,
                  .write_mask = colour ? ov_gpu::ColorWrites::All : ov_gpu::ColorWrites::None}};
    return device.create_render_pipeline(d);
  };
  pass.depth_only = make(false);
  pass.colour_on_prepass = make(true);
}

// Tiles with `drawn` false are skipped, so land that is not on screen cannot hide other tiles
// through the horizon.
void each_heights(const FarPass& pass, const std::function<void(const horizon::FarHeights&)>& visit) {
  for (const auto& [key, tile] : pass.tiles) {
    if (tile.drawn) visit(tile.heights);
  }
}

void visible_tiles(const std::map<std::uint64_t, FarTile>& tiles, const Mat4& view_proj, Vec3 eye,
                   std::vector<std::uint64_t>& out, const horizon::Horizon* horizon) {
  out.clear();
  const std::array<Vec4, 5> planes = view_planes(view_proj);
  // (distance bits, key): the distance is never negative, so its bit pattern orders like the value.
  static thread_local std::vector<std::pair<std::uint32_t, std::uint64_t>> order;
  // The scratch list outlives the call to keep its storage, so the last call's entries have to go
  // first.
  order.clear();
  for (const auto& [key, t] : tiles) {
    if (!t.drawn) continue;
    const Vec3 lo{t.origin_x, t.base_y + t.lowest, t.origin_z};
    const Vec3 hi{t.origin_x + t.size_x, t.base_y + t.highest, t.origin_z + t.size_z};
    if (!box_in_planes(planes, lo, hi)) continue;
    if (horizon != nullptr && horizon::rect_beyond(*horizon, lo[0], lo[2], hi)) continue;
    // A 512 m tile at (−512, −512) seen from x 0, z 1 gives dx −256 and dz −257, a distance of
    // about 362.7; height plays no part.
    const float dx = t.origin_x + t.size_x / 2.0f - eye[0];
    const float dz = t.origin_z + t.size_z / 2.0f - eye[2];
    order.emplace_back(std::bit_cast<std::uint32_t>(std::sqrt(dx * dx + dz * dz)), key);
  }
  // Stable, so tiles at equal distance stay in the map's ascending key order and the result does
  // not vary between frames.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.reserve(order.size());
  for (const auto& [distance, key] : order) out.push_back(key);
}

void draw_tiles(ov_gpu::RenderPass& pass, const FarPass& far, const ov_gpu::BindGroup& cliff_paint,
                const ov_gpu::RenderPipeline& pipeline, std::span<const std::uint64_t> keys) {
  timing::set_pipeline(pass, pipeline);
  timing::set_bind_group(pass, 2, far.mask_group);
  timing::set_bind_group(pass, 3, cliff_paint);
  std::uint32_t bound_level = kLevels;  // none yet
  for (const std::uint64_t key : keys) {
    const auto found = far.tiles.find(key);
    if (found == far.tiles.end()) ov_base::fatal("no entry found for key");
    const FarTile& tile = found->second;
    std::uint32_t count = 0;
    if (tile.indices.valid()) {
      pass.set_index_buffer(tile.indices, ov_gpu::IndexFormat::Uint32);
      // The tile's own list has displaced the shared one, so the next shared tile must bind again
      // even at the same level: levels 1, 1, own, 1 bind three times.
      bound_level = kLevels;
      count = tile.index_count;
    } else {
      // The clamp keeps the lookup inside `shared`, whose last entry is `kLevels` − 1.
      const std::uint32_t level = std::min(tile.level, kLevels - 1);
      if (bound_level != level) pass.set_index_buffer(far.shared[level], ov_gpu::IndexFormat::Uint32);
      bound_level = level;
      count = far.shared_counts[level];
    }
    timing::set_bind_group(pass, 1, tile.group);
    pass.set_vertex_buffer(0, tile.vertices);
    timing::draw_indexed(pass, 0, count, 0, 0, 1);
  }
}

}  // namespace ov_render::far
