/*
 * Tests the ambient occlusion at three levels: the size and uniform block arithmetic alone, the
 * real targets on an offscreen renderer, and the shading steps through CPU versions in
 * `post_twin`. The CPU tests pass pictures along the same route as the passes, from pyramid to
 * term to optional smoothing to denoise. Expected values are mostly written out as numbers, so a
 * change to a constant or a formula shows up here.
 */
#include "ov_render/passes/shadow/ao.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/post_twin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace ov_render::ao {
namespace {

namespace twin = testing::post_twin;

TEST(AoSize, EachSideScalesRoundingHalvesAwayAndIsAtLeastOne) {
  struct Case {
    Size render;
    float scale;
    Size ao;
  };
  // 5 and 3 at 0.5 give 2.5 and 1.5, which round up to 3 and 2; 1 at 0.25 would round to 0 and is
  // held at 1.
  const Case cases[] = {{{10, 10}, 0.5f, {5, 5}},  {{1280, 720}, 0.75f, {960, 540}}, {{5, 3}, 0.5f, {3, 2}},
                        {{64, 48}, 1.0f, {64, 48}}, {{3, 1}, 0.25f, {1, 1}}};
  for (const Case& c : cases) EXPECT_EQ(ao_size(c.render, c.scale), c.ao) << c.render.first << " at " << c.scale;
}

TEST(GtaoBlock, TheBlockHoldsSizesUnprojectionAndTheNoiseIndex) {
  Frame f;
  f.render = {1280, 720};
  f.scale = 0.5f;
  f.view_proj = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0.1f, 0};  // rows 0 and 1 over three columns: 2 and 4
  f.jitter = {0.25f, -0.5f};
  f.near = 0.1f;
  f.slices = 3;
  f.frame_counter = 100;
  std::array<float, 16> v{};
  std::memcpy(v.data(), gtao_bytes(f).data(), kGtaoBytes);
  // With lengths 2 and 4 the unproject values are 2/2, -2/4, -(1 + 0.25)/2 and (1 + 0.5)/4. The
  // last value is 0 although the counter is 100, as no jitter period is set.
  EXPECT_EQ(v, (std::array<float, 16>{1280, 720, 1.0f / 1280, 1.0f / 720, 640, 360, 2, 2, 1, -0.5f, -0.625f, 0.375f,
                                      0.1f, 1.2f, 3, 0}));
  // The noise index follows the frame counter only while a jitter period is set.
  EXPECT_EQ(noise_index(f), 0u);
  f.jitter_period = true;
  // 100 mod 64.
  EXPECT_EQ(noise_index(f), 36u);
  f.view_proj = {};  // a degenerate matrix keeps the lengths at 1e−6
  std::memcpy(v.data(), gtao_bytes(f).data(), kGtaoBytes);
  EXPECT_EQ(v[8], 2.0f / 1e-6f);
  EXPECT_EQ(v[15], 36.0f);
}

class AoGpu : public ::testing::Test {
 protected:
  void SetUp() override { r_ = testing::offscreen_renderer(64, 48); }
  std::unique_ptr<Renderer> r_;
};

TEST_F(AoGpu, ScaleOneHasNoSmoothedTermAndASmallSizeKeepsThePyramidAtSixteen) {
  std::optional<AoTargets> t;
  std::vector<std::uint16_t> fill;
  const ChainState& c = r_->chain;
  // The renderer's own layouts and uniform buffer are used, so a group that does not match its
  // layout is caught by the error count at the end.
  new_targets(t, r_->device, r_->queue, fill, c.ao_layouts, c.ao_uniform, r_->depth_view, 64, 48, 1.0f);
  EXPECT_FALSE(t->smoothed.has_value());
  EXPECT_FALSE(t->smooth_group.has_value());
  EXPECT_EQ(t->term.size().width, 64u);

  // The second call replaces the first set and reuses a `fill` that is already longer than needed.
  // The depth view is still the 64 × 48 one, which does not matter as no pass runs here.
  new_targets(t, r_->device, r_->queue, fill, c.ao_layouts, c.ao_uniform, r_->depth_view, 10, 10, 0.5f);
  EXPECT_EQ(t->depths.size().width, 16u);
  EXPECT_EQ(t->depths.size().height, 16u);
  EXPECT_EQ(t->depths.mip_level_count(), 5u);
  EXPECT_EQ(t->depths.format(), ov_gpu::TextureFormat::R32Float);
  EXPECT_EQ(t->term.size().width, 5u);
  EXPECT_EQ(t->term.size().height, 5u);
  ASSERT_TRUE(t->smoothed.has_value());
  EXPECT_EQ(t->smoothed->size().width, 5u);
  EXPECT_TRUE(t->smooth_group.has_value());
  EXPECT_EQ(t->ao.size().width, 10u);
  EXPECT_EQ(t->ao.format(), ov_gpu::TextureFormat::Rgba16Float);
  EXPECT_EQ(t->ao_size(), (Size{5, 5}));
  // Before any occlusion pass "ao" is open sky: full visibility at the far distance.
  const auto texels = shots::read_rgba16f(*r_, t->ao);
  ASSERT_EQ(texels.size(), 100u);
  for (const auto& texel : texels) EXPECT_EQ(texel, (std::array<float, 4>{1.0f, 64992.0f, 0.0f, 1.0f}));
  // Waits for the submitted work, so that its errors are counted before the check.
  r_->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST(AoHelpers, HilbertIndicesWalkTheWholeSquareOneNeighbourAtATime) {
  // -1 marks an index not yet met. 4096 cells with different indices below 4096 use every index
  // once, so the second loop never meets a -1.
  std::vector<std::pair<int, int>> cell(64 * 64, {-1, -1});
  for (std::uint32_t y = 0; y < 64; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      const std::uint32_t i = twin::hilbert_index(x, y);
      ASSERT_LT(i, 4096u);
      ASSERT_EQ(cell[i].first, -1) << "index " << i << " twice";
      cell[i] = {int(x), int(y)};
    }
  }
  for (std::size_t i = 1; i < cell.size(); ++i) {
    // A sum of exactly 1 means a step to a side neighbour, never a diagonal one or a jump.
    ASSERT_EQ(std::abs(cell[i].first - cell[i - 1].first) + std::abs(cell[i].second - cell[i - 1].second), 1)
        << "step " << i;
  }
  EXPECT_EQ(twin::slice_noise(0, 0, 0).x, 0.5f);  // index 0
  // Same pixel, next noise index: the noise has to change between frames.
  EXPECT_NE(twin::slice_noise(5, 9, 0).x, twin::slice_noise(5, 9, 1).x);
}

TEST(AoHelpers, FastArccosineEdgesPackingAndTheDepthFilter) {
  // The step is 1/32, exact in binary, so the sum gathers no error and the loop does reach 1.
  for (float x = -1.0f; x <= 1.0f; x += 0.03125f) EXPECT_NEAR(twin::fast_acos(x), std::acos(x), 0.01f) << x;
  EXPECT_EQ(twin::fast_acos(1.0f), 0.0f);
  EXPECT_NEAR(twin::fast_acos(-1.0f), 3.14159265f, 1e-6f);

  // Each edge is rounded to a level from 0 to 3 and takes two bits, the first one highest: 197 of
  // 255 here. Eight bits keep that whole, but 0.5 and 0.34 share level 1 and both come back as
  // 1/3.
  const float packed = twin::pack_edges({1.0f, 0.0f, 0.5f, 0.34f});  // 3, 0, 1 (1.45), 1 (0.986)
  EXPECT_EQ(packed, float(3 * 64 + 0 * 16 + 1 * 4 + 1) / 255.0f);
  const auto e = twin::unpack_edges(twin::round_unorm8(packed));
  EXPECT_EQ(e.x, 1.0f);
  EXPECT_EQ(e.y, 0.0f);
  EXPECT_EQ(e.z, 1.0f / 3.0f);
  EXPECT_EQ(e.w, 1.0f / 3.0f);

  EXPECT_EQ(twin::depth_filter({7.0f, 7.0f, 7.0f, 7.0f}), 7.0f);
  EXPECT_EQ(twin::depth_filter({10.0f, 10.0f, 10.0f, 100.0f}), 100.0f);  // nearer ones fade out
  // Depths this close all weigh the same, so the result is their plain mean, 40.2 / 4.
  EXPECT_NEAR(twin::depth_filter({10.0f, 10.2f, 10.0f, 10.0f}), 10.05f, 1e-5f);
}

// A 10 × 10 render at AO scale 0.5, seen through a projection of unit scales.
class AoTwin : public ::testing::Test {
 protected:
  twin::AoFrame frame() const {
    Frame f;
    f.render = {10, 10};
    f.scale = 0.5f;
    // Clip z is always 0.1 and clip w the view distance, so depth is 0.1 / distance, as `depths`
    // writes it.
    f.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0.1f, 0};
    f.near = 0.1f;
    f.slices = 3;
    return twin::ao_frame(f);
  }
  twin::Picture depths(float view_distance) const {
    twin::Picture p(10, 10);
    // A distance of 0 stands for the sky and gives depth 0, the value this projection approaches
    // at infinity.
    for (auto& t : p.texels) t = {view_distance > 0.0f ? 0.1f / view_distance : 0.0f, 0, 0, 0};
    return p;
  }
};

TEST_F(AoTwin, FarPixelsAreOpenAndTheSkyKeepsTheFarDistance) {
  const twin::AoFrame f = frame();
  // At 1000 m one AO texel is far wider than the effect: the radius is under 1.5 texels.
  const twin::Picture far = depths(1000.0f);
  // With unit scales the view is 2000 m wide at 1000 m, so each of the five AO texels spans 400 m
  // against a radius of 1.2 m.
  const auto pyramid = twin::ao_pyramid(far, f);
  const twin::Picture term = twin::ao_term(pyramid, f);
  // The term stores visibility divided by 1.5, so this is full visibility; the denoised result is
  // back at 1.
  for (const auto& t : term.texels) EXPECT_EQ(t.x, 1.0f / 1.5f);
  const twin::Picture ao = twin::ao_denoise(far, pyramid, twin::ao_smooth(term, f), f);
  for (const auto& t : ao.texels) {
    EXPECT_NEAR(t.x, 1.0f, 1e-6f);
    EXPECT_NEAR(t.y, 1000.0f, 0.01f);
  }
  const twin::Picture sky = depths(0.0f);
  const auto sky_pyramid = twin::ao_pyramid(sky, f);
  const twin::Picture sky_ao = twin::ao_denoise(sky, sky_pyramid, twin::ao_term(sky_pyramid, f), f);
  for (const auto& t : sky_ao.texels) {
    EXPECT_EQ(t.x, 1.0f);
    // Exactly 65000, as the twin's pictures do not round to f16; the real texture reads back
    // 64992.
    EXPECT_EQ(t.y, 65000.0f);
  }
}

TEST_F(AoTwin, AFlatWallFacingTheViewIsOpenAndAStepOccludesBesideIt) {
  twin::AoFrame f = frame();
  // The sizes are set directly, still at two render pixels per AO texel.
  f.render = {64, 48};
  f.ao = {32, 24};
  twin::Picture wall(64, 48);
  for (auto& t : wall.texels) t = {0.1f / 2.0f, 0, 0, 0};
  const auto pyramid = twin::ao_pyramid(wall, f);
  const twin::Picture open = twin::ao_denoise(wall, pyramid, twin::ao_term(pyramid, f), f);
  EXPECT_GT(open.at(32, 24).x, 0.9f);

  // The right half stands 0.5 m nearer: the pixels at the foot of the step see it.
  twin::Picture step = wall;
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 32; x < 64; ++x) step.at(x, y) = {0.1f / 1.5f, 0, 0, 0};
  }
  const auto step_pyramid = twin::ao_pyramid(step, f);
  const twin::Picture creased = twin::ao_denoise(step, step_pyramid, twin::ao_term(step_pyramid, f), f);
  // At 2 m a pixel is 4 m / 64 = 0.0625 m wide, so column 30 lies about 0.1 m from the step at
  // column 32, well inside the radius.
  EXPECT_LT(creased.at(30, 24).x, open.at(30, 24).x - 0.05f);
  // Column 4 is about 1.7 m from the step, beyond the 1.2 m radius, and must stay as it was.
  EXPECT_NEAR(creased.at(4, 24).x, open.at(4, 24).x, 0.02f);
}

}  // namespace
}  // namespace ov_render::ao
