/*
 * Checks the hull mask on a 16 × 16 offscreen renderer, in two ways. One test follows buffer
 * capacity and queue writes through a run of boat counts; the other draws a single square, reads
 * the depth back and compares it with a ray-plane intersection worked out on the CPU. Both rely on
 * the pass and the emptied frame counts that the fixture sets up.
 */
#include "ov_render/passes/water/hull_mask.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace ov_render {
namespace {

// Column-major, so the offset fills the last column, elements 12 to 14.
Mat4 translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

class HullMask : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(16, 16);
    pass_ = hull_mask::hull_mask_pass(r_->device, r_->frame_view_layout);
    // Taking the counts also resets them; this throws away what the set-up added, so that the
    // first case starts from zero.
    timing::take_frame_counts();
  }
  std::unique_ptr<Renderer> r_;
  hull_mask::HullMaskPass pass_;
};

TEST_F(HullMask, TheInstanceBufferGrowsByPowersOfTwoAndNoBoatsTouchNothing) {
  std::vector<Mat4> boats(40, translation(1, 2, 3));
  struct Case {
    std::uint32_t count, capacity, writes;
  };
  // The cases share one pass and their order matters: capacity never shrinks, so after 17 boats
  // have raised it to 32, the counts 0 and 5 still expect 32.
  for (const Case& c : {Case{0, 0, 0}, Case{3, 8, 1}, Case{8, 8, 1}, Case{9, 16, 1}, Case{16, 16, 1}, Case{17, 32, 1},
                        Case{0, 32, 0}, Case{5, 32, 1}}) {
    // Keeps a handle to the buffer from before the call, to show below that a count of 0 leaves
    // the very same buffer in place.
    const auto before = pass_.boats.valid() ? pass_.boats : ov_gpu::Buffer{};
    hull_mask::set_hulls(pass_, r_->device, r_->queue, boats, c.count);
    const timing::FrameCounts counts = timing::take_frame_counts();
    EXPECT_EQ(pass_.count, c.count);
    EXPECT_EQ(pass_.capacity, c.capacity) << c.count;
    EXPECT_EQ(counts.queue_writes, c.writes) << c.count;
    // Just the boats in use are written, not the whole capacity: 17 boats make 816 bytes, though
    // the buffer has room for 32.
    EXPECT_EQ(counts.queue_write_bytes, c.writes ? 48u * c.count : 0u);
    if (c.count == 0 && before.valid()) {
      EXPECT_EQ(pass_.boats.impl(), before.impl());
    }
  }
  EXPECT_EQ(hull_mask::hull_rows(translation(1, 2, 3)),
            (std::array<float, 12>{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}));
  // No boats: no pass.
  hull_mask::set_hulls(pass_, r_->device, r_->queue, boats, 0);
  ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("hulls");
  hull_mask::record_hull_mask(pass_, scene_context(*r_), encoder, false);
  r_->queue.submit({encoder.finish()});
  // Equal to a default `FrameCounts`, so neither the call with no boats nor the recording added a
  // write, a pipeline change or a draw.
  EXPECT_EQ(timing::take_frame_counts(), timing::FrameCounts{});
}

TEST_F(HullMask, DepthIsTheShapesProjection) {
  const Vec3 eye{0, 6, -5};
  const Mat4 view_proj = shots::look_at_perspective(eye, {0, 1.5f, 0}, 1.0f, 1.0f);
  View view{};
  view.view_proj = view_proj;
  r_->queue.write_buffer(r_->views.frame_view, 0, std::as_bytes(std::span(&view, 1)));
  // A 4 × 4 m square 0.5 m above the boat's origin; the boat sits at (0, 1, 0).
  const std::array<float, 18> square = {-2, 0.5f, -2, 2, 0.5f, -2, -2, 0.5f, 2, -2, 0.5f, 2, 2, 0.5f, -2, 2, 0.5f, 2};
  pass_.shape = r_->device.create_buffer({"hull mask shape", sizeof(square), ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  r_->queue.write_buffer(pass_.shape, 0, std::as_bytes(std::span(square)));
  pass_.shape_vertices = 6;
  const std::array<Mat4, 1> boats = {translation(0, 1, 0)};
  hull_mask::set_hulls(pass_, r_->device, r_->queue, boats, 1);
  ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("hulls");
  // The mask pass loads depth rather than clearing it, so it is cleared here first. 0 is the far
  // end of the reversed range: the mask passes the test against it, and uncovered pixels read back
  // as exactly 0.
  encoder
      .begin_render_pass({.label = "depth clear",
                          .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{
                              r_->depth_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 0.0f}})
      .end();
  hull_mask::record_hull_mask(pass_, scene_context(*r_), encoder, false);
  // A buffer copy needs rows aligned to 256 bytes, though 16 pixels of 4 bytes fill just 64 of
  // them.
  ov_gpu::Buffer pixels = r_->device.create_buffer({"depth read", 256 * 16, ov_gpu::BufferUsage::CopySrc | ov_gpu::BufferUsage::CopyDst});
  encoder.copy_texture_to_buffer({r_->depth}, pixels, {0, 256, 16}, {16, 16, 1});
  r_->queue.submit({encoder.finish()});
  const std::vector<std::byte> bytes = testing::read_buffer(*r_, pixels, 256 * 16);
  ASSERT_EQ(bytes.size(), 256u * 16u);
  const Mat4 inverse = ov_base::mat4_inverse(view_proj);
  int covered = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      float depth = 0.0f;
      // Steps by the padded row: pixel (3, 2) starts at byte 2 * 256 + 3 * 4 = 524.
      std::memcpy(&depth, bytes.data() + y * 256 + x * 4, 4);
      // The pixel centre's ray meets the plane y = 1.5; its depth is that point's projection.
      const float cx = (x + 0.5f) / 8.0f - 1.0f, cy = 1.0f - (y + 0.5f) / 8.0f;
      // Two clip depths at the same pixel centre, taken back to the world and divided by w, give
      // two points on its ray.
      const Vec4 a = ov_base::mat4_apply(inverse, {cx, cy, 1.0f, 1.0f});
      const Vec4 b = ov_base::mat4_apply(inverse, {cx, cy, 0.01f, 1.0f});
      const Vec3 pa{a[0] / a[3], a[1] / a[3], a[2] / a[3]}, pb{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
      // The plane's height is the boat's 1 plus the square's 0.5; t is how far along from pa to pb
      // the ray reaches it.
      const float t = (1.5f - pa[1]) / (pb[1] - pa[1]);
      const Vec4 world{pa[0] + t * (pb[0] - pa[0]), 1.5f, pa[2] + t * (pb[2] - pa[2]), 1.0f};
      // The square's edge lies at 2 m. Pixels that hit within 0.1 m of it are left unchecked, as
      // rounding could put them on either side.
      const bool inside = std::abs(world[0]) < 1.9f && std::abs(world[2]) < 1.9f;
      const bool outside = std::abs(world[0]) > 2.1f || std::abs(world[2]) > 2.1f;
      if (inside) {
        const Vec4 clip = ov_base::mat4_apply(view_proj, world);
        EXPECT_NEAR(depth, clip[2] / clip[3], 1e-5f * clip[2] / clip[3] + 1e-7f) << x << " " << y;
        ++covered;
      } else if (outside) {
        EXPECT_EQ(depth, 0.0f) << x << " " << y;
      }
    }
  }
  // Without this the loop could pass with no pixel inside the square ever compared.
  EXPECT_GT(covered, 20);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
