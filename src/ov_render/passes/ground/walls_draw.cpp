/*
 * Builds the wall and glass pipelines, picks the chunks each view needs and records their draws.
 * Culling fills a list of chunk keys; the draws later look each key up in the state and bind that
 * chunk's group and buffers. Keys are therefore only good while their chunks exist, so a list has
 * to be refilled after chunks are removed. Main, mirror and shadow draws share one chunk routine
 * and differ in pipeline, key list and whether tagged pieces are drawn. The caller binds group 0
 * before any of them.
 */
#include "ov_render/passes/ground/walls_draw.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/passes/ground/internal/scene_pipeline.hpp"
#include "ov_render/passes/ground/internal/walls_text.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/core/view_planes.hpp"

#include <algorithm>

namespace ov_render::walls {

// A single id is compared directly; longer lists are searched by halves, which needs ascending
// order. An empty list finds nothing.
bool is_shown(std::span<const std::uint32_t> shown, std::uint32_t id) {
  if (shown.size() == 1) return shown[0] == id;
  return std::binary_search(shown.begin(), shown.end(), id);
}

bool set_shown(WallsPass& walls, std::span<const std::uint32_t> ids) {
  // The ids are compared in the order given with the stored ascending list, so the early return
  // relies on the caller's ids being ascending and free of repeats.
  if (std::ranges::equal(walls.shown, ids)) return false;
  walls.shown.assign(ids.begin(), ids.end());
  std::ranges::sort(walls.shown);
  walls.shown.erase(std::unique(walls.shown.begin(), walls.shown.end()), walls.shown.end());
  return true;
}

ov_gpu::VertexBufferLayout vertex_layout() {
  using V = ov_gpu::VertexFormat;
  // The offsets are written out by hand and have to follow `WallsVertex`: 12 bytes of position, 4
  // of normal, 8 of uv, 8 of colour, 4 of layer bytes, 36 in all. The last number of each entry is
  // the shader location.
  return {sizeof(WallsVertex),
          ov_gpu::VertexStepMode::Vertex,
          {{V::Float32x3, 0, 0}, {V::Snorm8x4, 12, 1}, {V::Float32x2, 16, 2}, {V::Unorm16x4, 24, 3}, {V::Uint8x4, 32, 4}}};
}

namespace {

// The glass pipeline: colour blended over the scene where the pane lies in front, depth kept, back faces culled.
ov_gpu::RenderPipeline glass_pipeline(const ov_gpu::Device& device, const ov_gpu::PipelineLayout& layout,
                                      const ov_gpu::ShaderModule& module) {
  using F = ov_gpu::BlendFactor;
  ov_gpu::RenderPipelineDescriptor d;
  d.label = "glass";
  d.layout = layout;
  d.module = module;
  d.entry = "fs_glass";
  d.buffers = {vertex_layout()};
  d.cull_mode = ov_gpu::CullMode::Back;
  // Depth is tested but not written, so a pane hidden by a nearer wall is dropped while one pane
  // never hides another.
  d.depth_stencil =
      ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, false, ov_gpu::CompareFunction::GreaterEqual};
  ov_gpu::ColorTargetState target{.format = ov_gpu::TextureFormat::Rgba16Float, .write_mask = ov_gpu::ColorWrites::All};
  // Colour becomes source × a + scene × (1 − a): at a = 0.85, 0.15 of the scene shows through.
  target.blend = ov_gpu::BlendState{{F::SrcAlpha, F::OneMinusSrcAlpha}, {F::One, F::OneMinusSrcAlpha}};
  d.targets = {target};
  return device.create_render_pipeline(d);
}

}  // namespace

void build_pipelines(WallsPass& walls, const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     const ov_gpu::BindGroupLayout& shadow_view_layout, const ov_gpu::BindGroupLayout& chunk_layout,
                     const ov_gpu::BindGroupLayout& kit_layout, terrain::GroundDetail detail) {
  using C = ov_gpu::CompareFunction;
  // The define goes in front of the other pieces, so the text after it is compiled with it. Both
  // the walls and the glass text pass through here.
  const auto text = [detail](std::vector<std::string_view> pieces) {
    if (detail == terrain::GroundDetail::Flat) pieces.insert(pieces.begin(), internal::kPlainWallsDefine);
    return compose_shader(pieces);
  };
  const ov_gpu::PipelineLayout layout =
      device.create_pipeline_layout({"walls", {view_layout, chunk_layout, kit_layout}});
  // One module serves the three scene pipelines and the shadow pipeline.
  const ov_gpu::ShaderModule module = device.create_shader_module("walls.wgsl", text(internal::walls_pieces()));
  using ov_render::internal::SceneDraw;
  const auto scene = [&](SceneDraw draw) {
    return ov_render::internal::scene_pipeline(device, "walls", layout, module, vertex_layout(), draw);
  };
  walls.main = scene(SceneDraw::ColourAndDepth);
  walls.depth = scene(SceneDraw::DepthOnly);
  walls.equal = scene(SceneDraw::ColourOnDepth);
  const ov_gpu::ShaderModule glass = device.create_shader_module("glass.wgsl", text(internal::glass_pieces()));
  walls.glass = glass_pipeline(device, layout, glass);

  ov_gpu::RenderPipelineDescriptor s;
  s.label = "walls shadow";
  // The chunk group sits at index 1 in this layout as in the scene's, which lets `draw_chunk`
  // serve both. There is no kit group, so shadow draws bind none.
  s.layout = device.create_pipeline_layout({"walls shadow", {shadow_view_layout, chunk_layout}});
  s.module = module;
  s.buffers = {vertex_layout()};
  // The compare runs opposite to the scene's: here the smaller depth wins, while the scene passes
  // keep the greater.
  s.depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true, C::Less, 0, 1.0f, 0.0f};
  s.fragment = false;
  walls.shadow = device.create_render_pipeline(s);
}

void cull(const WallsState& state, std::span<const Vec4> planes, std::vector<std::uint64_t>& keys,
          const horizon::Horizon* horizon) {
  keys.clear();
  for (const auto& [key, chunk] : state.chunks) {
    // The box is stored chunk-local and moved by the current offset here, so `place_chunk` need
    // not touch it: offset 64 with bounds 3 to 9 gives 67 to 73.
    const Vec3 lo{chunk.offset[0] + chunk.bounds_min[0], chunk.offset[1] + chunk.bounds_min[1],
                  chunk.offset[2] + chunk.bounds_min[2]};
    const Vec3 hi{chunk.offset[0] + chunk.bounds_max[0], chunk.offset[1] + chunk.bounds_max[1],
                  chunk.offset[2] + chunk.bounds_max[2]};
    if (!box_in_planes(planes, lo, hi)) continue;
    if (horizon != nullptr && horizon::rect_beyond(*horizon, lo[0], lo[2], hi)) continue;
    keys.push_back(key);
  }
}

namespace {

// A key whose chunk has gone ends the program instead of being skipped.
const WallsChunk& chunk_of(const WallsState& state, std::uint64_t key) {
  const auto found = state.chunks.find(key);
  if (found == state.chunks.end()) ov_base::fatal("no entry found for key");
  return found->second;
}

void draw_range(ov_gpu::RenderPass& pass, std::uint32_t first, std::uint32_t end, DrawTotals& totals) {
  timing::draw(pass, first, end, 0, 1);
  totals.draws += 1;
  // The test keeps the unsigned difference from wrapping; [27, 30) counts as one triangle.
  if (end > first) totals.triangles += (end - first) / 3;
}

// The chunk's walls: its wall range or drawn ranges, the shown pieces when `shown` is given, the flat buffer.
void draw_chunk(const WallsChunk& chunk, ov_gpu::RenderPass& pass, const std::vector<std::uint32_t>* shown,
                DrawTotals& totals) {
  // The chunk's group is bound at most once, by whichever buffer draws first, and not at all for a
  // chunk without buffers.
  bool grouped = false;
  const auto group = [&] {
    if (!grouped) timing::set_bind_group(pass, 1, chunk.group);
    grouped = true;
  };
  if (chunk.main.valid()) {
    group();
    pass.set_vertex_buffer(0, chunk.main);
    // Set but empty `drawn` ranges draw no walls at all; only an unset `drawn` falls back to the
    // full wall range.
    if (chunk.drawn) {
      for (const Range& r : *chunk.drawn) {
        if (r.first < r.end) draw_range(pass, r.first, r.end, totals);
      }
    } else if (chunk.wall_range.first < chunk.wall_range.end) {
      draw_range(pass, chunk.wall_range.first, chunk.wall_range.end, totals);
    }
    if (shown != nullptr) {
      // Piece ranges already index the main buffer bound above, so this has to come before the
      // flat buffer takes slot 0.
      for (const Piece& piece : chunk.pieces) {
        if (piece.first < piece.end && is_shown(*shown, piece.tag)) draw_range(pass, piece.first, piece.end, totals);
      }
    }
  }
  if (chunk.flat.valid() && chunk.flat_count > 0) {
    group();
    pass.set_vertex_buffer(0, chunk.flat);
    draw_range(pass, 0, chunk.flat_count, totals);
  }
}

}  // namespace

DrawTotals draw(const WallsState& state, const WallsPass& walls, ov_gpu::RenderPass& pass,
                const ov_gpu::BindGroup& kit, const ov_gpu::RenderPipeline& pipeline, bool mirror) {
  DrawTotals totals;
  timing::set_pipeline(pass, pipeline);
  timing::set_bind_group(pass, 2, kit);
  for (const std::uint64_t key : mirror ? walls.mirror_keys : walls.main_keys) {
    draw_chunk(chunk_of(state, key), pass, mirror ? nullptr : &walls.shown, totals);
  }
  return totals;
}

DrawTotals draw_glass(const WallsState& state, const WallsPass& walls, ov_gpu::RenderPass& pass,
                      const ov_gpu::BindGroup& kit, const ov_gpu::RenderPipeline& pipeline) {
  DrawTotals totals;
  timing::set_pipeline(pass, pipeline);
  timing::set_bind_group(pass, 2, kit);
  for (const std::uint64_t key : walls.main_keys) {
    const WallsChunk& chunk = chunk_of(state, key);
    // Skipped before anything is bound: a chunk with only flat triangles has no main buffer, and
    // one without panes has an empty glass range.
    if (!chunk.main.valid() || !(chunk.glass_range.first < chunk.glass_range.end)) continue;
    timing::set_bind_group(pass, 1, chunk.group);
    pass.set_vertex_buffer(0, chunk.main);
    draw_range(pass, chunk.glass_range.first, chunk.glass_range.end, totals);
  }
  return totals;
}

DrawTotals draw_shadow(const WallsState& state, std::span<const std::uint64_t> keys, ov_gpu::RenderPass& pass,
                       const ov_gpu::RenderPipeline& pipeline) {
  DrawTotals totals;
  // With no casters not even the pipeline is set.
  if (keys.empty()) return totals;
  timing::set_pipeline(pass, pipeline);
  for (const std::uint64_t key : keys) draw_chunk(chunk_of(state, key), pass, nullptr, totals);
  return totals;
}

DrawTotals draw_cascade(const WallsState& state, WallsPass& walls, ov_gpu::RenderPass& pass, std::size_t cascade,
                        std::span<const Vec4> planes) {
  // An early return leaves the cascade's key list as it was.
  if (!walls.shadow || cascade >= walls.shadow_keys.size()) return {};
  std::vector<std::uint64_t>& keys = walls.shadow_keys[cascade];
  // No horizon is passed, so a chunk beyond it still casts into the cascade.
  cull(state, planes, keys);
  return draw_shadow(state, keys, pass, *walls.shadow);
}

}  // namespace ov_render::walls
