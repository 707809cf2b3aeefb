/*
 * Checks the cascade plan by calling it with hand-made cameras and suns and comparing ranges,
 * matrices and redraw masks with values worked out by hand. The plan depends on what earlier calls
 * left in the CascadeCache, so a test starts with a fresh cache and the order of its calls is part
 * of what it checks. A default PlanInput means a reach of 1, a size of 2048 and the far cascade
 * on.
 */
#include "ov_render/core/shadow_plan.hpp"

#include "ov_base/mat4.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace ov_render::shadow {
namespace {

// A camera at `eye` looking along -z: its view-projection's w row is the forward direction.
FrameCamera camera_at(Vec3 eye) {
  FrameCamera c;
  c.eye = eye;
  c.view_proj = ov_base::kIdentity;
  // Elements are stored by column, so 3, 7, 11 and 15 make up the w row. The plan reads just 3, 7
  // and 11 of this matrix, so what is left of the identity has no effect on the results.
  c.view_proj[3] = 0.0f, c.view_proj[7] = 0.0f, c.view_proj[11] = -1.0f, c.view_proj[15] = 0.0f;
  return c;
}

// Pass a unit direction: light_basis normalises it, but the limit on the sun's turn is taken from
// the y given here. One colour channel above 0 is enough for the light to count as lit.
FrameLight sun_light(Vec3 dir) {
  FrameLight l;
  l.sun_dir = dir;
  l.sun_color = {1.0f, 1.0f, 1.0f};
  return l;
}

void expect_vec(const Vec3& got, const Vec3& want) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-6) << "component " << k;
}
void expect_range(const Vec4& got, const Vec4& want) {
  // The relative part lets one check serve both -1e10, where neighbouring floats lie about 1000
  // apart, and texel sizes near 0.03.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], std::fabs(want[k]) * 1e-6 + 1e-6) << "component " << k;
}

TEST(LightBasis, ASunAtTheZenithTakesUpAlongZ) {
  const LightBasis b = light_basis({0.0f, 1.0f, 0.0f});
  expect_vec(b.s, {0.0f, 1.0f, 0.0f});
  // With the usual up (0, 1, 0) the cross product with this sun would be zero and could not be
  // normalised. Up (0, 0, 1) × (0, 1, 0) gives (-1, 0, 0).
  expect_vec(b.r, {-1.0f, 0.0f, 0.0f});
  expect_vec(b.u, {0.0f, 0.0f, 1.0f});
  const LightBasis low = light_basis({0.0f, 0.6f, 0.8f});
  expect_vec(low.r, {1.0f, 0.0f, 0.0f});  // up (0, 1, 0) × s
}

TEST(PlanCascades, RangesFollowTheSettingsOfReachOneAtSize2048) {
  CascadeCache cache;
  const auto plan = plan_cascades(camera_at({0, 0, 0}), sun_light({0, 1, 0}), PlanInput{}, cache);
  ASSERT_TRUE(plan.has_value());
  // The texel is 2 * 30 / 2048 = 0.029296875, and the fade takes the last 15% of the cascade's own
  // stretch: 31 - 0.15 * 31 = 26.35. The mid cascade starts at that fade, not at 31, so the two
  // overlap while they blend; its own fade is 118 - 0.15 * (118 - 31) = 104.95.
  expect_range(plan->entries[0].range, {-1e10f, 31.0f, 26.35f, 0.029296875f});
  expect_range(plan->entries[1].range, {26.35f, 118.0f, 104.95f, 0.1220703125f});
  expect_range(plan->entries[2].range, {104.95f, 435.0f, 387.45f, 0.44921875f});
  EXPECT_EQ(plan->redraw, 0b111) << "every layer is drawn the first time";
}

TEST(PlanCascades, TheFarCascadeOffIsSelectedByNoDistanceAndNeverDrawn) {
  CascadeCache cache;
  PlanInput input;
  input.shadow_far = false;
  const auto plan = plan_cascades(camera_at({0, 0, 0}), sun_light({0, 1, 0}), input, cache);
  ASSERT_TRUE(plan.has_value());
  // Start, end and fade all collapse to the mid cascade's end, which leaves an empty interval; the
  // texel size is still filled in.
  expect_range(plan->entries[2].range, {118.0f, 118.0f, 118.0f, 0.44921875f});
  EXPECT_EQ(plan->redraw, 0b011);
}

TEST(PlanCascades, TheLightMatrixPutsTheNearLightEyeOneMetreBeforeDepthZero) {
  CascadeCache cache;
  const auto plan = plan_cascades(camera_at({0, 0, 0}), sun_light({0, 1, 0}), PlanInput{}, cache);
  ASSERT_TRUE(plan.has_value());
  const Mat4& m = plan->entries[0].light_matrix;
  // The near cascade's centre leads the eye by 0.35 × 30 m along -z; its light eye sits 30 + 350 m above.
  const Vec4 centre = ov_base::mat4_apply(m, {0.0f, 0.0f, -10.5f, 1.0f});
  EXPECT_NEAR(centre[0], 0.0f, 1e-5);
  // The looser tolerance allows for the snap to whole texels: 10.5 m is 358.4 texels, rounded to
  // 358, which moves the centre by about 0.012 m, or 0.0004 of the half extent. x is 0 and does
  // not move.
  EXPECT_NEAR(centre[1], 0.0f, 1e-3);
  const Vec4 below_eye = ov_base::mat4_apply(m, {0.0f, 380.0f - 1.0f, -10.5f, 1.0f});
  EXPECT_NEAR(below_eye[2], 0.0f, 1e-6);
  // The box is 2 * 30 + 699 = 759 m deep and starts 1 m below the light's eye, so depth 1 lies 760
  // m below it, at y = -380.
  const Vec4 deepest = ov_base::mat4_apply(m, {0.0f, 380.0f - (2 * 30.0f + 700.0f), -10.5f, 1.0f});
  EXPECT_NEAR(deepest[2], 1.0f, 1e-5);
  // Every plane holds the box's centre inside.
  for (const Vec4& p : plan->entries[0].planes) EXPECT_GE(p[0] * 0.0f + p[1] * 0.0f + p[2] * -10.5f + p[3], 0.0f);
}

TEST(LandSecondReach, IsTheRingsReachPastTheMidCascadeUpTo330) {
  // 8 * 64 - 118 = 394 is cut to 330, while 4 * 64 - 118 = 138 stays. A reach of 1.5 moves the mid
  // end to 177, which leaves 256 - 177 = 79.
  EXPECT_EQ(land_second_reach(8, cascade_settings(1.0f)), 330.0f);
  EXPECT_EQ(land_second_reach(4, cascade_settings(1.0f)), 138.0f);
  EXPECT_EQ(land_second_reach(4, cascade_settings(1.5f)), 79.0f);
}

TEST(PlanCascades, NoPlanWhenTheSunIsDownOrDarkAndTheCacheIsInvalidated) {
  CascadeCache cache;
  ASSERT_TRUE(plan_cascades(camera_at({0, 0, 0}), sun_light({0, 1, 0}), PlanInput{}, cache));
  EXPECT_TRUE(cache.records[1].valid);
  // A sun exactly on the horizon counts as down, since its y must be above 0.
  EXPECT_FALSE(plan_cascades(camera_at({0, 0, 0}), sun_light({0.0f, 0.0f, 1.0f}), PlanInput{}, cache));
  EXPECT_FALSE(cache.records[1].valid);
  ASSERT_TRUE(plan_cascades(camera_at({0, 0, 0}), sun_light({0, 1, 0}), PlanInput{}, cache));
  FrameLight dark = sun_light({0, 1, 0});
  // A negative channel must not count as light; the other two are 0.
  dark.sun_color = {0.0f, -1.0f, 0.0f};
  EXPECT_FALSE(plan_cascades(camera_at({0, 0, 0}), dark, PlanInput{}, cache));
  EXPECT_FALSE(cache.records[2].valid);
  const auto back = plan_cascades(camera_at({0, 0, 0}), sun_light({0, 1, 0}), PlanInput{}, cache);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->redraw, 0b111) << "a returning sun redraws every layer";
}

// The redraw mask after a first frame that drew every layer, for one change at the second frame.
TEST(PlanCascades, RedrawMaskTakesTheStalestCandidateOnly) {
  struct Case {
    const char* name;
    Vec3 eye;
    Vec3 sun;
    std::uint64_t generation;
    // The first plan is made at shadow frame 0, so with 28 plans between, the checked one runs at
    // 29 and the layer's age is 29, one short of the 30 a caster change waits for. The plans
    // between keep generation 0 and redraw only the near cascade, so the mid layer's age goes on
    // growing.
    int frames_between;  // plans made between the first frame and the checked one
    std::uint8_t redraw;
  };
  // At a sun height of 0.8 the allowed turn is 0.64 of a degree. The case with 0.6005 turns by
  // about 0.02 of a degree, the one with (0.81, 0.58) by about 1.3.
  const Vec3 sun = {0.0f, 0.8f, 0.6f};
  const Case cases[] = {
      {"nothing changed: near only", {0, 0, 0}, sun, 0, 0, 0b001},
      {"eye moved 5 m: below the mid's 6 m", {5, 0, 0}, sun, 0, 0, 0b001},
      {"eye moved 7 m: mid", {7, 0, 0}, sun, 0, 0, 0b011},
      {"eye moved 25 m: both candidates, the tie goes to mid", {25, 0, 0}, sun, 0, 0, 0b011},
      {"sun turned a little: under the threshold", {0, 0, 0}, {0.0f, 0.8f, 0.6005f}, 0, 0, 0b001},
      {"sun turned a degree: the tie goes to mid", {0, 0, 0}, {0.0f, 0.81f, 0.58f}, 0, 0, 0b011},
      {"casters changed 29 frames ago", {0, 0, 0}, sun, 1, 28, 0b001},
      {"casters changed 30 frames ago", {0, 0, 0}, sun, 1, 29, 0b011},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CascadeCache cache;
    ASSERT_TRUE(plan_cascades(camera_at({0, 0, 0}), sun_light(sun), PlanInput{}, cache));
    for (int i = 0; i < c.frames_between; ++i) {
      ASSERT_TRUE(plan_cascades(camera_at({0, 0, 0}), sun_light(sun), PlanInput{}, cache));
    }
    PlanInput input;
    input.caster_generation = c.generation;
    // Directions are normalised by the plan; the case's sun stands for its direction.
    Vec3 s = c.sun;
    const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // Without this the raw y would change the turn limit along with the direction.
    for (float& v : s) v /= length;
    const auto plan = plan_cascades(camera_at(c.eye), sun_light(s), input, cache);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->redraw, c.redraw);
  }
}

TEST(PlanCascades, AfterMidIsRedrawnTheStaleFarComesNextAndAKeptLayerKeepsItsMatrix) {
  CascadeCache cache;
  const FrameLight light = sun_light({0.0f, 0.8f, 0.6f});
  const auto first = plan_cascades(camera_at({0, 0, 0}), light, PlanInput{}, cache);
  ASSERT_TRUE(first);
  const auto second = plan_cascades(camera_at({25, 0, 0}), light, PlanInput{}, cache);
  ASSERT_TRUE(second);
  // Both layers date from shadow frame 0 and are more than 20 m behind, so the tie goes to mid.
  EXPECT_EQ(second->redraw, 0b011);
  EXPECT_EQ(second->entries[2].light_matrix, first->entries[2].light_matrix) << "far kept what its layer holds";
  EXPECT_NE(second->entries[1].light_matrix, first->entries[1].light_matrix);
  const auto third = plan_cascades(camera_at({25, 0, 0}), light, PlanInput{}, cache);
  ASSERT_TRUE(third);
  // Mid was recorded at x = 25 and is fresh again, so far is the only stale layer left.
  EXPECT_EQ(third->redraw, 0b101) << "the far layer, still 25 m stale";
}

TEST(PlanCascades, SunDownAndTheSunHeightsThresholdMeetAtTheZenith) {
  // At the zenith the threshold is a full degree: half a degree of turn keeps the layers.
  CascadeCache cache;
  ASSERT_TRUE(plan_cascades(camera_at({0, 0, 0}), sun_light({0, 1, 0}), PlanInput{}, cache));
  const float half_degree = 0.5f * 0.017453292f;
  const auto plan =
      plan_cascades(camera_at({0, 0, 0}), sun_light({0.0f, std::cos(half_degree), std::sin(half_degree)}),
                    PlanInput{}, cache);
  ASSERT_TRUE(plan);
  // The limit grows with the square of the sun's height. With the sun at height 0.6 it would be
  // 0.36 of a degree, and the same half degree would make the mid and far layers stale.
  EXPECT_EQ(plan->redraw, 0b001);
}

}  // namespace
}  // namespace ov_render::shadow
