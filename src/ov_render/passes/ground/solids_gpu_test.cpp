// The solids shader on lavapipe through the world passes' pipelines: an open-air back face shaded with its
// normal turned to the eye, and a deep-cave face that is only fog at its distance.
#include "ov_base/mat4.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/passes/ground/solids.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ov_render::solids {
namespace {

namespace glsl = testing::glsl;
namespace twin = testing::twin;
using glsl::vec3;

// Mirrors the 24-byte layout of `vertex_layout`, field for field, so the faces can be copied into
// the buffer as raw bytes.
struct SolidVertex {
  Vec3 pos;
  std::array<std::int8_t, 4> normal;
  std::array<std::uint8_t, 4> color;
  std::array<std::uint8_t, 4> cave;
};
static_assert(sizeof(SolidVertex) == kVertexBytes);

constexpr std::uint32_t kSide = 64;

// Renders two known faces, then rebuilds for each pixel the point it sees and compares the
// shader's colour with the same formulas run on the CPU.
TEST(SolidsPicture, ABackFaceIsShadedTowardTheEyeAndADeepCaveFadesToItsFog) {
  auto r = testing::offscreen_renderer(kSide, kSide);
  shots::ensure_world(*r, {.solids = true});
  world::WorldPasses& w = r->world.passes();
  ASSERT_TRUE(w.solids.main.has_value());
  // A chunk at the origin with a flat grid; its solids are two faces on the plane z = 0, from y −4 to 6:
  // x −6 to 0 open air, its normal pointing away from the eye (+z eye, normal −z, wound clockwise as seen);
  // x 0 to 6 deep in a cave, facing the eye.
  const std::vector<std::uint8_t> grid(terrain::kChunkVertexBytes, 0);
  terrain::ChunkMesh mesh;
  mesh.vertices = grid;
  terrain::upload_chunk(w.terrain, r->device, r->queue, 1, mesh);
  // As snorm8, ±127 reads as ±1; an open byte of 255 reads as 1.0 and 0 as none.
  const auto v = [](float x, float y, std::int8_t nz, std::uint8_t open) {
    return SolidVertex{{x, y, 0}, {0, 0, nz, 0}, {150, 140, 130, 0}, {open, 0, 0, 0}};
  };
  const std::vector<SolidVertex> faces = {
      v(-6, -4, -127, 255), v(-6, 6, -127, 255), v(0, 6, -127, 255),  // clockwise from +z
      v(-6, -4, -127, 255), v(0, 6, -127, 255), v(0, -4, -127, 255),
      v(0, -4, 127, 0), v(6, -4, 127, 0), v(6, 6, 127, 0),
      v(0, -4, 127, 0), v(6, 6, 127, 0), v(0, 6, 127, 0)};
  // `upload_chunk` stores a whole new record with no solids in it, so the solids have to be
  // attached after it.
  terrain::TerrainChunk& chunk = w.terrain.chunks.at(1);
  const std::uint64_t bytes = faces.size() * sizeof(SolidVertex);
  chunk.solids = r->device.create_buffer({"solids chunk", bytes, ov_gpu::BufferUsage::Vertex, true});
  // The buffer is created mapped and filled in place; it has to be unmapped before the GPU may use
  // it.
  std::memcpy(chunk.solids.mapped_range(0, bytes).data(), faces.data(), bytes);
  chunk.solids.unmap();
  chunk.solids_count = static_cast<std::uint32_t>(faces.size());

  FrameInput input = shots::light_input(kSide, kSide, shots::Look::Lit);
  const Vec3 eye{0, 1, 30};
  input.camera.eye = eye;
  input.camera.view_proj = shots::look_at_perspective(eye, {0, 1, 0}, 0.5f, 1.0f);
  input.camera.projection = input.camera.view_proj;
  // The sun stands on the eye's side of the plane. A normal turned to the eye gets a cosine of
  // about 0.74, while the stored -z normal would get none.
  input.light.sun_dir = {0.3f, 0.6f, 0.742f};
  const View view = write_frame_views(*r, input, nullptr);
  ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("solids shot");
  {
    ov_gpu::RenderPass pass = begin_scene_pass(*r, "solids", encoder, r->hdr_scene_view,
                                               {.clear = true, .clear_color = {0, 0, 0, 0}});
    const std::vector<std::uint64_t> keys{1};
    // Only the solids are drawn, so the chunk's flat grid can't cover the faces.
    terrain::draw_solids(pass, w.terrain, *w.solids.main, keys);
    pass.end();
  }
  r->queue.submit({encoder.finish()});
  r->device.poll(ov_gpu::PollType::Wait);
  const auto pixels = shots::read_rgba16f(*r, r->hdr_scene);

  const vec3 albedo = twin::srgb_to_linear({150 / 255.0f, 140 / 255.0f, 130 / 255.0f});
  const vec3 toward{0, 0, 1};
  std::size_t open = 0, deep = 0;
  float worst = 0.0f;
  for (std::uint32_t py = 0; py < kSide; ++py) {
    for (std::uint32_t px = 0; px < kSide; ++px) {
      const float nx = (static_cast<float>(px) + 0.5f) / kSide * 2.0f - 1.0f;
      // Pixel rows run downward and clip space y upward: row 0 gives about 0.98.
      const float ny = 1.0f - (static_cast<float>(py) + 0.5f) / kSide * 2.0f;
      const Vec4 a = ov_base::mat4_apply(view.inv_view_proj, {nx, ny, 1.0f, 1.0f});
      const Vec4 b = ov_base::mat4_apply(view.inv_view_proj, {nx, ny, 0.5f, 1.0f});
      const vec3 p{a[0] / a[3], a[1] / a[3], a[2] / a[3]}, q{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
      // Follows the pixel's ray to the plane z = 0. With p.z 20 and q.z 10 the factor is 2, and 20
      // + 2 × (10 - 20) is 0.
      const vec3 at = p + (q - p) * (p.z / (p.z - q.z));
      // Leaves out the outer edges and the seam at x = 0, where a pixel's coverage could decide
      // its colour.
      if (!(at.y > -3.8f && at.y < 5.8f && std::abs(at.x) > 0.2f && std::abs(at.x) < 5.8f)) continue;
      vec3 want;
      if (at.x < 0.0f) {
        want = twin::world_air(view, twin::shade_solid(view, {}, albedo, toward, at, 1.0f, 1.0f, 1.0f), at);
        ++open;
      } else {
        const float d = glsl::length(at - glsl::v3(view.eye));
        // The surface colour plays no part here: the expected value is the cave fog alone, about
        // 0.59 of its full colour at 30 m.
        want = vec3{0.012f, 0.009f, 0.007f} * (1.0f - std::exp(-d * 0.03f));
        ++deep;
      }
      const auto& got = pixels[py * kSide + px];
      const std::array<float, 3> want_k{want.x, want.y, want.z};
      for (int k = 0; k < 3; ++k) {
        // The error is relative, with a floor of 0.005 on the divisor. The fog's blue is only
        // about 0.004 here, and dividing by it would exaggerate tiny differences.
        worst = std::max(worst, std::abs(got[k] - want_k[k]) / std::max(want_k[k], 0.005f));
      }
    }
  }
  // Without these counts a loop that skipped every pixel would leave `worst` at 0 and pass.
  EXPECT_GT(open, 300u);
  EXPECT_GT(deep, 300u);
  EXPECT_LT(worst, 3e-3f);
  // The fog's share at 33.3 m.
  EXPECT_NEAR(1.0f - std::exp(-33.3f * 0.03f), 0.63f, 0.005f);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::solids
