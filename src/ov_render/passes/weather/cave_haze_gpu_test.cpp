/*
 * Checks the cave haze pass on a real GPU device against its CPU twin, pixel by pixel. The fixture
 * builds a 16 by 16 offscreen renderer and a light map that is half cave, half open ground; run()
 * renders one frame of haze over black and reads the scene back. One test compares sampled pixels
 * with haze_at for eyes inside, outside and beyond the cave. The other checks that a pass which
 * must stay idle leaves the frame counts at zero, and that a light map of the wrong size is
 * refused.
 */
#include "ov_render/passes/weather/cave_haze.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_render {
namespace {

using cave_haze::LightTexel;

class CaveHaze : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(16, 16);
    pass_ = cave_haze::cave_haze_pass(r_->device);
    // An unbound pass records nothing, as the second test checks, so the depth view is bound
    // before any run.
    cave_haze::bind(pass_, r_->device, r_->depth_view);
    // A cave over the map's west half: rock at 12 m, spill 0.5 in the air below it; open ground east.
    light_.assign(cave_haze::kTexels, {0.0f, cave_haze::kNoCeiling});
    // Rows run along z: the texel at column x and row z is light_[z * 256 + x], so columns 0 to
    // 127 are the west half.
    for (std::uint32_t z = 0; z < 256; ++z) {
      for (std::uint32_t x = 0; x < 128; ++x) light_[z * 256 + x] = {0.5f, 12.0f};
    }
    ASSERT_TRUE(cave_haze::upload_light(pass_, r_->queue, light_));
    pass_.corner = {-128.0f, -128.0f};
    pass_.active = true;
  }

  // Clears the scene to black and the depth to `depth`, looks from `eye` to `target`, runs the pass.
  std::vector<std::array<float, 4>> run(const Vec3& eye, const Vec3& target, float depth, View& view) {
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("haze");
    // The pass is ended at once because its load operations alone do the clearing.
    encoder
        .begin_render_pass({"scene",
                            {{r_->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}},
                            ov_gpu::RenderPassDepthStencilAttachment{r_->depth_view, ov_gpu::LoadOp::Clear,
                                                                     ov_gpu::StoreOp::Store, depth}})
        .end();
    // The view is handed back so that the twin computes from the same camera and light as the GPU
    // did.
    view = View{};
    view.eye = {eye[0], eye[1], eye[2], 0};
    view.inv_view_proj = ov_base::mat4_inverse(shots::look_at_perspective(eye, target, 1.2f, 1.0f));
    view.ambient = {0.4f, 0.5f, 0.6f, 0};
    view.sun_color = {3.0f, 2.8f, 2.5f, 0};
    view.sun_dir = {0.0f, 0.6f, 0.8f, 0};
    cave_haze::record_cave_haze(pass_, r_->queue, encoder, view, false, nullptr, r_->hdr_scene_view, 16, 16);
    r_->queue.submit({encoder.finish()});
    return shots::read_rgba16f(*r_, r_->hdr_scene);
  }

  // Declared first and so destroyed last: the pass's GPU objects go before the renderer that holds
  // their device.
  std::unique_ptr<Renderer> r_;
  cave_haze::CaveHazePass pass_;
  std::vector<LightTexel> light_;
};

TEST_F(CaveHaze, PixelsMatchTheTwinInAndOutOfTheCave) {
  struct Case {
    Vec3 eye, target;
    float depth;
    bool hazed;
  };
  for (const Case& c : {
           Case{{-60, 2, 0}, {-40, 0, 10}, 0.05f, true},   // eye in spill air: even open ground hazes
           Case{{-60, 2, 0}, {-40, 0, 10}, 0.0f, false},   // sky pixels never
           Case{{60, 2, 0}, {80, 0, 10}, 0.05f, false},    // open ground seen from open ground
           Case{{500, 2, 0}, {520, 0, 10}, 0.05f, false},  // off the map: open air without spill
       }) {
    View view;
    const auto pixels = run(c.eye, c.target, c.depth, view);
    ASSERT_EQ(pixels.size(), 256u);
    const cave_haze::Haze h = cave_haze::haze_block(view, pass_.corner, 16, 16);
    // The brightest sampled channel. Without it, a shader and a twin that both gave black would
    // pass as a match.
    float most = 0.0f;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {15, 0}, {7, 8}, {3, 12}, {15, 15}, {10, 4}}) {
      // The half steps to the pixel's centre, where the fragment shader is evaluated.
      const Vec3 twin = cave_haze::haze_at(h, light_, x + 0.5f, y + 0.5f, c.depth);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pixels[y * 16 + x][k], twin[k], 2e-3f + 0.01f * twin[k]) << x << " " << y << " " << k;
        most = std::max(most, pixels[y * 16 + x][k]);
      }
    }
    EXPECT_EQ(most > 0.01f, c.hazed) << c.eye[0] << " " << c.depth;
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(CaveHaze, InactiveHiddenOrUnboundRecordsNothingAndOtherMapsAreRefused) {
  View view{};
  ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("haze");
  // Drops whatever the fixture's set-up has counted, so that the check below sees the three calls
  // alone.
  timing::take_frame_counts();
  cave_haze::record_cave_haze(pass_, r_->queue, encoder, view, true, nullptr, r_->hdr_scene_view, 16, 16);
  pass_.active = false;
  cave_haze::record_cave_haze(pass_, r_->queue, encoder, view, false, nullptr, r_->hdr_scene_view, 16, 16);
  // Active but never bound, so that the missing binding is the one reason left to record nothing.
  cave_haze::CaveHazePass unbound = cave_haze::cave_haze_pass(r_->device);
  unbound.active = true;
  cave_haze::record_cave_haze(unbound, r_->queue, encoder, view, false, nullptr, r_->hdr_scene_view, 16, 16);
  r_->queue.submit({encoder.finish()});
  EXPECT_EQ(timing::take_frame_counts(), timing::FrameCounts{});
  // One row short: 65280 texels instead of 65536.
  const std::vector<LightTexel> small(256 * 255);
  EXPECT_FALSE(cave_haze::upload_light(pass_, r_->queue, small));
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 0u);
}

}  // namespace
}  // namespace ov_render
