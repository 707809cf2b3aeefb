// This file defines the drawing side of the walls: `WallsPass` (the shown part ids, the key lists of the
// main view, the mirror and each sun-shadow cascade, the pipelines) and the draws over `WallsState`'s chunks:
//
//   a chunk draws  its wall range of the main buffer, or its drawn ranges when the places step set them;
//                  its tagged pieces whose id is shown (main view only); its whole flat buffer
//   glass          the glass range of the main buffer, in its own blended pass
//   casters        as the chunk draw, without tagged pieces
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/horizon.hpp"
#include "ov_render/walls.hpp"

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
  std::optional<ov_gpu::BindGroup> kit;  // "kit surfaces", once the building kit hands it in
};

// What a draw recorded, for the frame's totals.
struct DrawTotals {
  std::uint64_t draws = 0;
  std::uint64_t triangles = 0;
  friend bool operator==(const DrawTotals&, const DrawTotals&) = default;
};

// True when `id` is among the shown ids (ascending).
bool is_shown(std::span<const std::uint32_t> shown, std::uint32_t id);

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

}  // namespace ov_render::walls
