/*
 * Culls wall chunks into key lists and records their draws into a render pass, adding up what was
 * recorded. The key lists link the two steps: culling stores keys, and drawing looks each one up
 * again, so a key whose chunk has left the state in between stops the program. The pipeline is set
 * before the loop over chunks, then each chunk binds its group and vertex buffer before its
 * ranges. The main, mirror and shadow draws share one chunk routine, while glass has its own loop.
 */
#include "ov_render/walls_draw.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/timing.hpp"
#include "ov_render/view_planes.hpp"

#include <algorithm>

namespace ov_render::walls {

bool is_shown(std::span<const std::uint32_t> shown, std::uint32_t id) {
  // A single shown id needs just one comparison. The search below relies on ascending order, and
  // an empty list shows nothing.
  if (shown.size() == 1) return shown[0] == id;
  return std::binary_search(shown.begin(), shown.end(), id);
}

void cull(const WallsState& state, std::span<const Vec4> planes, std::vector<std::uint64_t>& keys,
          const horizon::Horizon* horizon) {
  keys.clear();
  for (const auto& [key, chunk] : state.chunks) {
    // The bounds are relative to the chunk's offset, so both corners are shifted before the tests:
    // offset 32 with a minimum of 1 gives 33.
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

const WallsChunk& chunk_of(const WallsState& state, std::uint64_t key) {
  const auto found = state.chunks.find(key);
  if (found == state.chunks.end()) ov_base::fatal("no entry found for key");
  return found->second;
}

void draw_range(ov_gpu::RenderPass& pass, std::uint32_t first, std::uint32_t end, DrawTotals& totals) {
  timing::draw(pass, first, end, 0, 1);
  totals.draws += 1;
  // The guard keeps the unsigned subtraction from wrapping. Three vertices make one triangle, so
  // the range 6 to 18 adds 4.
  if (end > first) totals.triangles += (end - first) / 3;
}

// The chunk's walls: its wall range or drawn ranges, the shown pieces when `shown` is given, the flat buffer.
void draw_chunk(const WallsChunk& chunk, ov_gpu::RenderPass& pass, const std::vector<std::uint32_t>* shown,
                DrawTotals& totals) {
  // Group 1 is bound at most once per chunk, by whichever buffer comes first; a chunk without a
  // usable buffer leaves the pass untouched.
  bool grouped = false;
  const auto group = [&] {
    if (!grouped) timing::set_bind_group(pass, 1, chunk.group);
    grouped = true;
  };
  if (chunk.main.valid()) {
    group();
    pass.set_vertex_buffer(0, chunk.main);
    // Drawn ranges replace the wall range even when the list is empty, in which case no walls are
    // drawn from it.
    if (chunk.drawn) {
      for (const Range& r : *chunk.drawn) {
        if (r.first < r.end) draw_range(pass, r.first, r.end, totals);
      }
    } else if (chunk.wall_range.first < chunk.wall_range.end) {
      draw_range(pass, chunk.wall_range.first, chunk.wall_range.end, totals);
    }
    // Pieces index the main buffer, so they must be drawn before the flat buffer takes slot 0.
    if (shown != nullptr) {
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
    // Tested before any binding, so a chunk without glass changes no pass state.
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
  // With no casters the pass keeps the pipeline it had, and the totals stay zero.
  if (keys.empty()) return totals;
  timing::set_pipeline(pass, pipeline);
  for (const std::uint64_t key : keys) draw_chunk(chunk_of(state, key), pass, nullptr, totals);
  return totals;
}

}  // namespace ov_render::walls
