// The mirror plan on the processor: the 0.05 m rule, the weighted median of two lakes, water in one corner
// of the screen widening and clamping the crop, the least importance, normalised culling planes, and the
// mirror matrix's clip below the plane with the winding of reflected triangles kept; and the mirror view's
// share of the main view's values.
#include "ov_render/passes/water/mirror.hpp"

#include "ov_render/frame/details/mirror_pass.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/core/shadow_plan.hpp"
#include "ov_render/core/view.hpp"
#include "ov_render/core/view_planes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_render::mirror {
namespace {

// A chunk of water whose blocks of side `block` sit at `level` (render space), one block a centre given.
water::WaterChunk lake(float x, float z, float level, float block, std::vector<std::array<float, 2>> centres) {
  water::WaterChunk c;
  c.offset = {x, 0.0f, z};
  c.size = 64.0f;
  c.lowest = level;
  c.highest = level;
  c.block_size = block;
  for (const auto& [cx, cz] : centres) c.block_centres.push_back({cx, cz, level});
  return c;
}

// The 64 blocks of 8 m of a whole chunk.
std::vector<std::array<float, 2>> all_blocks() {
  std::vector<std::array<float, 2>> out;
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) out.push_back({4.0f + 8.0f * static_cast<float>(i), 4.0f + 8.0f * static_cast<float>(j)});
  }
  return out;
}

FrameInput looking(const Vec3& eye, const Vec3& target) {
  FrameInput in;
  in.camera.eye = eye;
  in.camera.width = 256;
  in.camera.height = 256;
  in.camera.view_proj = shots::look_at_perspective(eye, target, 1.0f, 1.0f);
  return in;
}

std::optional<MirrorPlan> plan(const FrameInput& in, const water::WaterState& water) {
  std::vector<Candidate> scratch;
  return plan_mirror(in, view_planes(in.camera.view_proj), water, {128, 128}, scratch);
}

TEST(MirrorPlan, NoneForAPondFourCentimetresUnderTheEyeOrWithTheSkyHidden) {
  water::WaterState water;
  water.chunks[1] = lake(-32.0f, -64.0f, 0.0f, 8.0f, all_blocks());
  EXPECT_FALSE(plan(looking({0.0f, 0.04f, 0.0f}, {0.0f, -1.0f, -10.0f}), water).has_value());
  FrameInput high = looking({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, -20.0f});
  EXPECT_TRUE(plan(high, water).has_value());
  high.flags.sky_hidden = 1;
  EXPECT_FALSE(plan(high, water).has_value());
  EXPECT_FALSE(plan(looking({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, -20.0f}), water::WaterState{}).has_value());
}

TEST(MirrorPlan, TheHeavierOfTwoLakesGivesTheLevel) {
  water::WaterState water;
  water.chunks[1] = lake(-32.0f, -80.0f, 30.0f, 8.0f, all_blocks());   // near, under the eye
  water.chunks[2] = lake(-32.0f, -400.0f, 10.0f, 8.0f, all_blocks());  // far off
  const auto p = plan(looking({0.0f, 40.0f, 0.0f}, {0.0f, 20.0f, -100.0f}), water);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->level, 30.0f);
  EXPECT_FLOAT_EQ(p->input.camera.eye[1], 20.0f) << "the eye reflected: 2h − y";
  for (const Vec4& plane : p->planes) {
    EXPECT_NEAR(std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]), 1.0f, 1e-5f);
  }
}

TEST(MirrorPlan, WaterInOneCornerCropsTheMirrorToItsWidenedRectangle) {
  // One block seen low and to the left.
  water::WaterState water;
  const FrameInput in = looking({0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, -10.0f});
  water.chunks[1] = lake(-40.0f, -40.0f, 0.0f, 8.0f, {{30.0f, 20.0f}});  // block centre (-10, 0, -20)
  const auto p = plan(in, water);
  ASSERT_TRUE(p.has_value());
  EXPECT_GE(p->region[0], 1u);
  EXPECT_GE(p->region[1], 1u);
  EXPECT_LT(p->region[0], 64u) << "a fraction of the target";
  EXPECT_LT(p->region[1], 64u);
  EXPECT_EQ(p->input.camera.width, p->region[0]);
  // The block's centre, reflected and cropped, lands inside the crop (|x|, |y| ≤ 1).
  const Vec4 c = ov_base::mat4_apply(p->matrix, {-10.0f, 0.0f, -20.0f, 1.0f});
  EXPECT_LE(std::abs(c[0] / c[3]), 1.0f);
  EXPECT_LE(std::abs(c[1] / c[3]), 1.0f);
  // Everything off to the right of the screen falls outside the crop.
  const Vec4 r = ov_base::mat4_apply(p->matrix, {8.0f, 0.0f, -20.0f, 1.0f});
  EXPECT_GT(std::abs(r[0] / r[3]), 1.0f);
}

TEST(MirrorPlan, NeedsATotalImportanceOf0004) {
  // One 1 m block straight ahead and below: importance = (eye height) / d³.
  for (const auto& [importance, planned] : {std::pair{0.003f, false}, std::pair{0.0045f, true}}) {
    const float e = 10.0f;
    const float d = std::cbrt(e / importance);
    const float z = std::sqrt(d * d - e * e);
    water::WaterState water;
    water.chunks[1] = lake(-32.0f, -z - 32.0f, 0.0f, 1.0f, {{32.0f, 32.0f}});
    EXPECT_EQ(plan(looking({0.0f, e, 0.0f}, {0.0f, 0.0f, -z}), water).has_value(), planned) << importance;
  }
}

TEST(MirrorPlan, ClipsBelowThePlaneAndKeepsTheWindingAbove) {
  water::WaterState water;
  water.chunks[1] = lake(-32.0f, -80.0f, 1.0f, 8.0f, all_blocks());
  const FrameInput in = looking({0.0f, 6.0f, 0.0f}, {0.0f, 1.0f, -30.0f});
  const auto p = plan(in, water);
  ASSERT_TRUE(p.has_value());
  const auto depth = [&](float y) {
    const Vec4 c = ov_base::mat4_apply(p->matrix, {2.0f, y, -30.0f, 1.0f});
    return c[2] / c[3];
  };
  EXPECT_NEAR(depth(1.0f), 1.0f, 1e-5f) << "on the plane";
  EXPECT_GT(depth(0.5f), 1.0f) << "below: clipped";
  EXPECT_LT(depth(3.0f), 1.0f) << "above: drawn";
  // A triangle standing over the water, facing the eye: its screen winding through the camera and through
  // the mirror are the same.
  const auto area = [](const Mat4& m, const std::array<Vec3, 3>& t) {
    std::array<std::array<float, 2>, 3> s{};
    for (std::size_t k = 0; k < 3; ++k) {
      const Vec4 c = ov_base::mat4_apply(m, {t[k][0], t[k][1], t[k][2], 1.0f});
      s[k] = {c[0] / c[3], c[1] / c[3]};
    }
    return (s[1][0] - s[0][0]) * (s[2][1] - s[0][1]) - (s[2][0] - s[0][0]) * (s[1][1] - s[0][1]);
  };
  const std::array<Vec3, 3> tri{Vec3{-1.0f, 2.0f, -30.0f}, Vec3{1.0f, 2.0f, -30.0f}, Vec3{0.0f, 4.0f, -30.0f}};
  const float seen = area(in.camera.view_proj, tri);
  const float mirrored = area(p->matrix, tri);
  EXPECT_NE(seen, 0.0f);
  EXPECT_GT(seen * mirrored, 0.0f);
}

// The mirror view takes what is the real camera's from the main view: the cloud mask, the wake and trail
// windows, the shelter, the shadow size and taps, the land's second reach and the frame's noise offset;
// the rest from the mirrored input.
TEST(MirrorView, TakesTheMainViewsPerFrameValuesAndItsOwnCamera) {
  MirrorPlan plan;
  plan.input.camera.eye = {1.0f, -3.0f, 2.0f};
  plan.input.camera.view_proj = shots::look_at_perspective({1.0f, -3.0f, 2.0f}, {0.0f, 0.0f, -9.0f}, 1.0f, 1.0f);
  plan.input.camera.width = 40;
  plan.input.camera.height = 30;
  View main = view::frame_uniforms(FrameInput{}, nullptr);
  main.wake = {1, 2, 3, 4};
  main.trail = {5, 6, 7, 8};
  main.shelter_n = {2, 0, 0, 0};
  main.shelter[63] = {9, 9, 9, 9};
  main.shadow[3] = 1024.0f;
  main.reach[3] = 8.0f;
  main.terrain_sun3[0] = 250.0f;
  main.params[3] = 0.375f;
  main.cloud_mask = {10, 11, 12, 13};
  const View v = mirror_view(plan, main, nullptr);
  EXPECT_EQ(v.view_proj, plan.input.camera.view_proj);
  EXPECT_EQ(v.eye[1], -3.0f);
  EXPECT_EQ(v.params[1], 40.0f);
  EXPECT_EQ(v.params[2], 30.0f);
  EXPECT_EQ(v.wake, main.wake);
  EXPECT_EQ(v.trail, main.trail);
  EXPECT_EQ(v.shelter_n, main.shelter_n);
  EXPECT_EQ(v.shelter[63], main.shelter[63]);
  EXPECT_EQ(v.shadow[3], 1024.0f);
  EXPECT_EQ(v.reach[3], 8.0f);
  EXPECT_EQ(v.terrain_sun3[0], 250.0f);
  EXPECT_EQ(v.params[3], 0.375f);
  EXPECT_EQ(v.cloud_mask, main.cloud_mask);
}

// The mirror is lit as the scene: its lighting block, sun-shadow strength and penumbra are the main view's.
TEST(MirrorView, TakesTheLightingBlockOfTheFrame) {
  FrameInput frame;
  frame.light.shade = {0.5f, 0.6f, 0.9f, 0.35f};
  frame.light.light = {0.25f, 0.3f, 3.0f, 0.5f};
  frame.light.rim_tint = {0.9f, 0.8f, 0.7f, 0.3f};
  frame.light.through_tint = {0.7f, 0.9f, 0.3f, 0.0f};
  frame.light.bounce_tint = {0.5f, 0.45f, 0.35f, 0.0f};
  frame.light.foliage = {1.1f, 1.0f, 0.9f, 0.8f};
  frame.light.foliage_to = {0.8f, 1.0f, 0.6f, 0.2f};
  frame.light.floor_green = {0.9f, 1.0f, 1.0f, 0.7f};
  frame.light.sun_shadow_strength = 0.8f;
  frame.light.penumbra_scale = 0.02f;
  const shadow::CascadePlan cascades{};
  MirrorPlan plan;
  plan.input = frame;
  plan.input.camera.eye = {1.0f, -3.0f, 2.0f};
  const View main = view::frame_uniforms(frame, &cascades);
  const View v = mirror_view(plan, main, &cascades);
  EXPECT_EQ(v.shade, main.shade);
  EXPECT_EQ(v.light, main.light);
  EXPECT_EQ(v.rim_tint, main.rim_tint);
  EXPECT_EQ(v.through_tint, main.through_tint);
  EXPECT_EQ(v.bounce_tint, main.bounce_tint);
  EXPECT_EQ(v.foliage, main.foliage);
  EXPECT_EQ(v.foliage_to, main.foliage_to);
  EXPECT_EQ(v.floor_green, main.floor_green);
  EXPECT_EQ(v.shadow[0], 0.8f);
  EXPECT_EQ(v.shadow[1], main.shadow[1]);
}

}  // namespace
}  // namespace ov_render::mirror
