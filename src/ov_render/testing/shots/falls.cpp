/*
 * Builds the meshes of a waterfall scene from parametric grids, uploads them to freshly made
 * passes and draws them over a cleared backdrop. The sheet, its billows and the far ribbon share
 * one vertex and index list, while the foam has its own. The fourth number of each vertex's second
 * vector differs by part: 0 for the sheet, 1 for the billows, 2 for the ribbon and 3 for the foam.
 */
#include "ov_render/testing/shots/falls.hpp"

#include "ov_render/passes/water/falls.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/water/pools.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ov_render::shots {

namespace {

// An n × n grid of quads over (u, v) in [0, 1]², each vertex from `at`, appended to the lists.
void grid(std::vector<falls::FallVertex>& vertices, std::vector<std::uint32_t>& indices, std::uint32_t n,
          const std::function<falls::FallVertex(float u, float v)>& at) {
  // Taken before the new vertices go in, so that a grid appended to a filled list indexes its own
  // vertices: after the sheet's 17 × 17 the billows start at 289.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  for (std::uint32_t j = 0; j <= n; ++j) {
    for (std::uint32_t i = 0; i <= n; ++i) {
      vertices.push_back(at(static_cast<float>(i) / static_cast<float>(n), static_cast<float>(j) / static_cast<float>(n)));
    }
  }
  for (std::uint32_t j = 0; j < n; ++j) {
    for (std::uint32_t i = 0; i < n; ++i) {
      // A row holds n + 1 vertices, so the one below k is k + n + 1. With n = 8 and base 0 the
      // first quad is 0, 1, 10 and 0, 10, 9.
      const std::uint32_t k = base + j * (n + 1) + i;
      indices.insert(indices.end(), {k, k + 1, k + n + 2, k, k + n + 2, k + n + 1});
    }
  }
}

}  // namespace

void draw_falls_scene(Renderer& renderer) {
  const auto [w, h] = renderer.render_size;
  const FrameInput input = ground_input(w, h, {0.0f, 6.0f, 0.0f}, {0.0f, 9.0f, -60.0f}, {0.3f, 0.7f, 0.4f});
  write_frame_views(renderer, input, nullptr);
  falls::FallsPass falls = falls::falls_pass(renderer.device, renderer.frame_view_layout, ov_gpu::TextureFormat::Rgba16Float);
  pools::PoolsPass pools = pools::pools_pass(renderer.device, renderer.frame_view_layout, ov_gpu::TextureFormat::Rgba16Float);

  std::vector<falls::FallVertex> vertices;
  std::vector<std::uint32_t> indices;
  const Vec4 mid{0.0f, 15.0f, -60.0f, 0.0f};
  // The sheet: 16 m of lip, 30 m down.
  grid(vertices, indices, 16, [&](float u, float v) {
    // v runs downward from the lip at 30 m, and the second vector carries metres across, metres
    // fallen and the side from −1 to 1. The centre (u = v = 0.5) lands on `mid`.
    return falls::FallVertex{{16.0f * u - 8.0f, 30.0f * (1.0f - v), -60.0f, 0.0f}, {16.0f * u - 8.0f, 30.0f * v, 2.0f * u - 1.0f, 0.0f}, {}, mid};
  });
  // The billows at its foot, 8 m high.
  grid(vertices, indices, 8, [&](float u, float v) {
    // Here v runs upward from the foot. The billows stand 3 m nearer than the sheet and reach 3 m
    // past it on either side.
    return falls::FallVertex{{22.0f * u - 11.0f, 8.0f * v, -57.0f, 0.0f}, {22.0f * u - 11.0f, 8.0f * v, 8.0f, 1.0f}, {2.0f * u - 1.0f, 0, 0, 0}, mid};
  });
  // A far ribbon 1.5 km off, 120 m tall and 12 m wide, its puff below the foot.
  const Vec4 far_mid{260.0f, 60.0f, -1500.0f, 0.0f};
  grid(vertices, indices, 8, [&](float u, float v) {
    const float side = 2.0f * u - 1.0f;
    // The strip goes on 10 m below the foot for the puff: at v = 1 it is at −10 m and the first
    // coordinate, distance fallen over 120, is 130 / 120 or about 1.08. Values above 1 are
    // therefore below the foot.
    return falls::FallVertex{{260.0f + 6.0f * side, 120.0f - 130.0f * v, -1500.0f, 1.0f},
                             {130.0f * v / 120.0f, 130.0f * v, 0.5f * side, 2.0f},
                             {6.0f * side, 0.0f, 0.0f, 0.0f}, far_mid};
  });
  falls::upload_mesh(falls.falls, renderer.device, renderer.queue, vertices, indices);
  // A foam collar around a stone of 1 m in water running along +x.
  std::vector<falls::FallVertex> foam;
  std::vector<std::uint32_t> foam_indices;
  grid(foam, foam_indices, 8, [&](float u, float v) {
    // The stone is the local origin; the patch reaches 2 m upstream and 3 m downstream.
    const float x = 5.0f * u - 2.0f, z = 4.0f * v - 2.0f;
    return falls::FallVertex{{6.0f + x, 0.05f, -24.0f + z, 0.0f}, {x, z, 1.0f, 3.0f}, {1.0f, 0.3f, 0.0f, 0.0f}, mid};
  });
  falls::upload_mesh(falls.foam, renderer.device, renderer.queue, foam, foam_indices);
  const std::array<pools::PoolInstance, 2> lights{{{{-6.0f, 0.02f, -22.0f, 3.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
                                                   {{2.0f, 0.02f, -16.0f, 2.0f}, {0.0f, 1.0f, 0.0f, 0.0f}}}};
  pools::set_pools(pools, renderer.device, renderer.queue, lights, 1.5f);

  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("falls shot");
  // A pass that only clears: it must come first, since clearing later would wipe out what the
  // pools and falls drew.
  begin_scene_pass(renderer, "backdrop", encoder, renderer.hdr_scene_view, {.clear = true, .clear_color = {0.12, 0.16, 0.2, 1}})
      .end();
  pools::record_pools(pools, scene_context(renderer), encoder);
  falls::record_falls(falls, scene_context(renderer), encoder);
  falls::record_foam(falls, scene_context(renderer), encoder);
  submit(renderer.queue, {encoder.finish()});
  // The two passes are locals of this function, so the wait also sees the GPU finished with their
  // buffers before they go.
  renderer.device.poll(ov_gpu::PollType::Wait);
}

}  // namespace ov_render::shots
