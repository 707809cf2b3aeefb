// This file defines the drawing side of the walls: `WallsPass` (the shown part ids, the key lists of the
// main view, the mirror and each sun-shadow cascade, the pipelines) and the draws over `WallsState`'s chunks:
//
//   a chunk draws  its wall range of the main buffer, or its drawn ranges when the places step set them;
//                  its tagged pieces whose id is shown (main view only); its whole flat buffer
//   glass          the glass range of the main buffer, in its own blended pass
//   casters        as the chunk draw, without tagged pieces
//
// `build_pipelines` makes the five pipelines of "walls.wgsl" and "glass.wgsl" on the renderer's "kit surfaces"
// layout: the kit is the renderer's own (`BuildingKit`, `building_kit_textures.hpp`), and every draw is handed
// its group.
// `set_shown` is the walls upload's share of the shown ids: the frame sync's walls step hands it the shown
// interiors every frame, and a tagged piece is an inside whose part id is its interior's key.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/ground_detail.hpp"
#include "ov_render/passes/ground/horizon.hpp"
#include "ov_render/passes/ground/walls.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::walls {

struct WallsPass {
  std::vector<std::uint32_t> shown;  // ascending
  std::vector<std::uint64_t> main_keys, mirror_keys;
  std::array<std::vector<std::uint64_t>, 3> shadow_keys;
  std::optional<ov_gpu::RenderPipeline> main, depth, equal, shadow, glass;
};

// The walls vertex (36 bytes): position, snorm8 normal, uv, unorm16 tint and glow, the layer and hours bytes.
ov_gpu::VertexBufferLayout vertex_layout();

// The pipelines on "walls" = [frame view, "walls chunk", "kit surfaces"]: `main` (depth write,
// greater-or-equal), `depth` (no colour written, the atlas cut-out), `equal` (no depth write, equal),
// `glass` (no depth write, greater-or-equal, blended by the source alpha), back faces culled; "walls shadow"
// = [shadow caster view, "walls chunk"], vertex stage only, nothing culled, compare less, slope bias 1. Both
// texts are built with `detail`.
void build_pipelines(WallsPass& walls, const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     const ov_gpu::BindGroupLayout& shadow_view_layout, const ov_gpu::BindGroupLayout& chunk_layout,
                     const ov_gpu::BindGroupLayout& kit_layout,
                     terrain::GroundDetail detail = terrain::GroundDetail::Full);

// What a draw recorded, for the frame's totals.
struct DrawTotals {
  std::uint64_t draws = 0;
  std::uint64_t triangles = 0;
  friend bool operator==(const DrawTotals&, const DrawTotals&) = default;
};

// True when `id` is among the shown ids (ascending).
bool is_shown(std::span<const std::uint32_t> shown, std::uint32_t id);

// Makes `ids` the shown part ids when they differ from them; returns whether they did. `ids` come ascending
// (the world record's interior list); others are sorted and rid of repeats, so the draw's search holds.
bool set_shown(WallsPass& walls, std::span<const std::uint32_t> ids);

// Clears `keys` and appends, in map order, the chunks whose box is inside the planes and, with a horizon, not
// beyond it.
void cull(const WallsState& state, std::span<const Vec4> planes, std::vector<std::uint64_t>& keys,
          const horizon::Horizon* horizon = nullptr);

// Records the main (or, with `mirror`, the mirror) key list: the pipeline, group 2 the kit, then per chunk group
// 1 and its ranges. Every key names a chunk of the state.
DrawTotals draw(const WallsState& state, const WallsPass& walls, ov_gpu::RenderPass& pass,
                const ov_gpu::BindGroup& kit, const ov_gpu::RenderPipeline& pipeline, bool mirror);

// The glass ranges of the main list's chunks, into the open "glass" pass.
DrawTotals draw_glass(const WallsState& state, const WallsPass& walls, ov_gpu::RenderPass& pass,
                      const ov_gpu::BindGroup& kit, const ov_gpu::RenderPipeline& pipeline);

// A cascade's casters with the shadow pipeline (group 0 the caster view).
DrawTotals draw_shadow(const WallsState& state, std::span<const std::uint64_t> keys, ov_gpu::RenderPass& pass,
                       const ov_gpu::RenderPipeline& pipeline);

// The sun-shadow pass's share for cascade `cascade` (0 to 2): refills its key list with the chunks inside
// the cascade's planes and draws them with the shadow pipeline. Nothing without the pipeline.
DrawTotals draw_cascade(const WallsState& state, WallsPass& walls, ov_gpu::RenderPass& pass, std::size_t cascade,
                        std::span<const Vec4> planes);

}  // namespace ov_render::walls
