// What the world and terrain benchmarks share: the scene pass their draws are recorded into
// (`open_scene_pass`), the loop that records one such pass a benchmark iteration (`record_each`), and the
// culling set-up: 2000 boxes on a 50 × 40 grid of 64 m cells around the eye with varying heights, in no key
// order (`grid_boxes`), and the view they are culled against (`culling_view`).
#pragma once

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/core/timing.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace ov_render::bench {

inline ov_gpu::RenderPass open_scene_pass(Renderer& r, ov_gpu::CommandEncoder& encoder) {
  return encoder.begin_render_pass(
      {.label = "depth",
       .color_attachments = {{r.hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}},
       .depth_stencil_attachment =
           ov_gpu::RenderPassDepthStencilAttachment{r.depth_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 0.0f}});
}

// Each iteration: an encoder, the scene pass with the frame view as group 0, `draw(pass)`, the pass's end
// and the encoder's finish (nothing is submitted); then the counted commands' tally is dropped.
template <class Draw>
void record_each(benchmark::State& state, Renderer& r, Draw&& draw) {
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("bench");
    ov_gpu::RenderPass pass = open_scene_pass(r, encoder);
    pass.set_bind_group(0, r.views.frame_view_group);
    draw(pass);
    pass.end();
    benchmark::DoNotOptimize(encoder.finish());
    timing::take_frame_counts();
  }
}

struct GridBox {
  std::uint64_t key;
  Vec3 lo, hi;
};

inline std::vector<GridBox> grid_boxes() {
  std::vector<GridBox> out;
  std::uint64_t key = 7;
  for (int z = 0; z < 40; ++z) {
    for (int x = 0; x < 50; ++x) {
      const float x0 = 64.0f * static_cast<float>(x - 25), z0 = 64.0f * static_cast<float>(z - 20);
      const float y0 = static_cast<float>((x * 7 + z * 3) % 11) - 5.0f;
      key = key * 6364136223846793005ull + 1442695040888963407ull;
      out.push_back({key, {x0, y0, z0}, {x0 + 64.0f, y0 + 20.0f, z0 + 64.0f}});
    }
  }
  return out;
}

inline Mat4 culling_view() { return shots::look_at_perspective({10, 30, 5}, {200, 0, -300}, 1.1f, 16.0f / 9.0f); }

}  // namespace ov_render::bench
