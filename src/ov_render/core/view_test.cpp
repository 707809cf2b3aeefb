/*
 * Checks the uniform block built for a frame, from single fields up to the state carried between
 * frames. Most cases build a `FrameInput` with `input_at` and pass it to `frame_uniforms`, which
 * needs no record, or to `main_view`, which reads and updates a `ViewsRecord`. Cases that call
 * `main_view` repeatedly on one record depend on the call order, since each call leaves behind the
 * camera that the next is compared with.
 */
#include "ov_render/core/view.hpp"

#include "ov_base/mat4.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace ov_render::view {
namespace {

// A perspective camera (reversed depth, infinite far plane) at `eye` looking along -z.
Mat4 perspective_at(const Vec3& eye) {
  // The matrices are column-major: clip z is the constant `near` and clip w is -z, so depth is
  // near / -z. That gives 1 at 0.1 m and falls toward 0 with distance.
  const float f = 1.0f / std::tan(0.5f), aspect = 1.0f, near = 0.1f;
  const Mat4 projection = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, 0, -1, 0, 0, near, 0};
  Mat4 view = ov_base::kIdentity;
  view[12] = -eye[0], view[13] = -eye[1], view[14] = -eye[2];
  return ov_base::mat4_multiply(projection, view);
}

// `eye` is in render space, relative to `origin`; the world position is their sum. The sun
// direction has unit length, and its 0.6 / 0.8 slope is what the cloud mask case counts on.
FrameInput input_at(const Vec3& eye, const DVec3& origin = {}) {
  FrameInput in;
  in.camera.view_proj = perspective_at(eye);
  in.camera.eye = eye;
  in.camera.origin = origin;
  in.camera.width = 64;
  in.camera.height = 32;
  in.camera.clock = 2.5f;
  in.light.sun_dir = {0.6f, 0.8f, 0.0f};
  in.light.sun_color = {1.0f, 1.0f, 1.0f};
  in.light.cloud_shadow_strength = 0.7f;
  return in;
}

TEST(FrameUniforms, WithoutAPlanCascadesAreOffAndRangesSelectNothing) {
  const View v = frame_uniforms(input_at({0, 2, 0}), nullptr);
  EXPECT_EQ(v.shadow[0], 0.0f);
  for (const Vec4& range : v.cascades) EXPECT_THAT(range, ::testing::ElementsAre(-2.0f, -1.0f, -1.0f, 1.0f));
  for (const Mat4& m : v.cascade_mats) EXPECT_EQ(m, Mat4{});
  EXPECT_THAT(v.params, ::testing::ElementsAre(2.5f, 64.0f, 32.0f, 0.0f));
  EXPECT_THAT(v.picture, ::testing::ElementsAre(1.0f, 1.0f, 64.0f, 32.0f));
  // `frame_uniforms` gives 330 by itself; `main_view` puts the record's `land_second_reach` here
  // instead.
  EXPECT_EQ(v.terrain_sun3[0], 330.0f);
  EXPECT_THAT(v.wake, ::testing::ElementsAre(0.0f, 0.0f, 1.0f, 0.0f));
}

// The same input is evaluated twice with the strength left at 0.7, so the drop to 0 can come from
// the form row alone.
TEST(FrameUniforms, CloudsOffCastNoCloudShadowWhateverTheStrength) {
  FrameInput in = input_at({0, 2, 0});
  EXPECT_EQ(frame_uniforms(in, nullptr).reach[0], 0.7f);
  in.atmosphere[kCloudFormRow][0] = 2.0f;
  EXPECT_EQ(frame_uniforms(in, nullptr).reach[0], 0.0f);
}

TEST(FrameUniforms, ASunAtTheHorizonKeepsItsSlopeFiniteThroughTheFloor) {
  FrameInput in = input_at({0, 2, 0});
  in.light.sun_dir = {1.0f, 0.0f, 0.0f};
  const View v = frame_uniforms(in, nullptr);
  // The sun's height here is 0, so the slope is divided by 0.12 instead: about 8.33 rather than
  // infinity.
  EXPECT_FLOAT_EQ(v.reach[1], 1.0f / 0.12f);
  EXPECT_EQ(v.reach[2], 0.0f);
}

// Snapping has to happen in world space, or the mask would slide with the origin. In x, 1753
// floors to 1744, and 1744 - 8192 - 1000 gives -7448. In z, -1995 floors down to -2000, not toward
// zero, which gives -8192.
TEST(FrameUniforms, TheCloudMaskCornerIsAWholeTexelOfWorldSpaceInRenderSpace) {
  FrameInput in = input_at({3, 100, 5}, {1000.0, 0.0, -2000.0});
  in.atmosphere[kCloudSlabRow][0] = 1100.0f;  // cloud base: 1000 m above the eye
  const View v = frame_uniforms(in, nullptr);
  // The sun ray from the eye meets the base 750 m sunward (slope 0.6 / 0.8): world x 1753, z -1995.
  EXPECT_EQ(v.cloud_mask[0], std::floor(1753.0 / 16.0) * 16.0 - 8192.0 - 1000.0);
  EXPECT_EQ(v.cloud_mask[1], std::floor(-1995.0 / 16.0) * 16.0 - 8192.0 + 2000.0);
  // The reciprocal of the mask's width, twice the 8192 m taken off for the corner.
  EXPECT_EQ(v.cloud_mask[2], 1.0f / 16384.0f);
}

TEST(FrameUniforms, TheInverseUndoesTheCamera) {
  const View v = frame_uniforms(input_at({1, 2, 3}), nullptr);
  const Mat4 product = ov_base::mat4_multiply(v.inv_view_proj, v.view_proj);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], ov_base::kIdentity[i], 1e-5) << i;
}

// A point that stands still in the world, seen through this frame's camera and the previous frame's re-based
// matrix, lands on the same screen position: no motion across an origin shift.
TEST(MainView, AStillPointShowsNoMotionAcrossAnOriginShift) {
  ViewsRecord views;
  const DVec3 first_origin = {100000.0, 0.0, 100000.0};
  main_view(views, input_at({1.0f, 2.0f, 3.0f}, first_origin), nullptr);
  // The camera stays in the world; the origin moves 64 m, so render-space positions move back by 64 m.
  const DVec3 origin = {100064.0, 0.0, 100000.0};
  // The render-space eye jumps by 64 m while the world eye stays put, so a cut test that ignored
  // the origins would fire here.
  const View v = main_view(views, input_at({1.0f - 64.0f, 2.0f, 3.0f}, origin), nullptr);
  EXPECT_FALSE(views.camera_cut);
  // The same world point had x = 4 in the first frame's render space, so the previous matrix must
  // include the 64 m shift to agree.
  const Vec4 point = {-60.0f, 1.0f, -20.0f, 1.0f};  // render space, this frame
  const Vec4 now = ov_base::mat4_apply(v.view_proj, point);
  const Vec4 before = ov_base::mat4_apply(v.prev_view_proj, point);
  EXPECT_NEAR(now[0] / now[3], before[0] / before[3], 1e-6);
  EXPECT_NEAR(now[1] / now[3], before[1] / before[3], 1e-6);
  EXPECT_EQ(v.motion[2], 2.5f) << "the previous clock";
}

// Each step is measured from the frame before: 7.9 m is no cut, and 7.9 to 16.9 is 9 m and is one.
// The distance from the first frame plays no part.
TEST(MainView, TheFirstFrameAndAJumpOfNineMetresAreCameraCuts) {
  ViewsRecord views;
  main_view(views, input_at({0, 2, 0}), nullptr);
  EXPECT_TRUE(views.camera_cut);
  main_view(views, input_at({7.9f, 2, 0}), nullptr);
  EXPECT_FALSE(views.camera_cut);
  main_view(views, input_at({16.9f, 2, 0}), nullptr);
  EXPECT_TRUE(views.camera_cut);
  main_view(views, input_at({16.9f, 2, 0}), nullptr);
  EXPECT_FALSE(views.camera_cut) << "the flag holds for one frame";
}

// Frame 0 takes Halton index 1, as index 0 would be zero in both bases. Offsets are in clip units,
// where a pixel is 2 / side wide, and y is negated. Frame 1 gives x = -0.25 * 2 / 64, about
// -0.0078.
TEST(Jitter, EightPhasesWalkHaltonOneToEightThenRepeat) {
  const float halton2[8] = {0.5f, 0.25f, 0.75f, 0.125f, 0.625f, 0.375f, 0.875f, 0.0625f};
  const float halton3[8] = {1.0f / 3, 2.0f / 3, 1.0f / 9, 4.0f / 9, 7.0f / 9, 2.0f / 9, 5.0f / 9, 8.0f / 9};
  for (std::uint32_t frame = 0; frame < 16; ++frame) {
    const auto j = jitter(frame, 8, 64, 32);
    EXPECT_FLOAT_EQ(j[0], (halton2[frame % 8] - 0.5f) * 2.0f / 64.0f) << frame;
    EXPECT_FLOAT_EQ(j[1], (halton3[frame % 8] - 0.5f) * -2.0f / 32.0f) << frame;
  }
  EXPECT_THAT(jitter(3, 0, 64, 32), ::testing::ElementsAre(0.0f, 0.0f));
  EXPECT_FLOAT_EQ(jitter(0, 8, 0, 0)[0], 0.0f) << "Halton 1 in base 2 is one half: no shift";
  EXPECT_FLOAT_EQ(jitter(1, 8, 0, 0)[0], -0.5f) << "a zero side counts as 1";
}

TEST(MainView, JitterMovesOnlyTheMainViewsMatrixAndItsInverse) {
  ViewsRecord views;
  views.jitter_phases = 8;
  // Frame 0 would have an x offset of zero and prove nothing for that axis; frame 1 shifts both.
  views.frame_counter = 1;
  const FrameInput in = input_at({0, 2, 0});
  const View v = main_view(views, in, nullptr);
  const auto j = jitter(1, 8, 64, 32);
  EXPECT_EQ(v.motion[0], j[0]);
  EXPECT_EQ(v.motion[1], j[1]);
  const Vec4 p = {0.3f, 1.0f, -5.0f, 1.0f};
  const Vec4 plain = ov_base::mat4_apply(in.camera.view_proj, p);
  const Vec4 moved = ov_base::mat4_apply(v.view_proj, p);
  // The shift holds after the divide by w, so it is the same on screen at whatever depth the point
  // lies.
  EXPECT_NEAR(moved[0] / moved[3], plain[0] / plain[3] + j[0], 1e-6);
  EXPECT_NEAR(moved[1] / moved[3], plain[1] / plain[3] + j[1], 1e-6);
  EXPECT_EQ(views.previous_view_proj, in.camera.view_proj) << "the stored camera is unjittered";
  EXPECT_EQ(views.inverse, v.inv_view_proj);
}

// One zero side is enough to fall back to the render size. With both set, the first two values are
// render over display: 64 / 128 and 32 / 64.
TEST(MainView, APictureOfDisplaySizeZeroIsTheRenderSize) {
  ViewsRecord views;
  EXPECT_THAT(main_view(views, input_at({0, 2, 0}), nullptr).picture, ::testing::ElementsAre(1.0f, 1.0f, 64.0f, 32.0f));
  views.display_width = 128;
  views.display_height = 0;
  EXPECT_THAT(main_view(views, input_at({0, 2, 0}), nullptr).picture, ::testing::ElementsAre(1.0f, 1.0f, 64.0f, 32.0f));
  views.display_height = 64;
  EXPECT_THAT(main_view(views, input_at({0, 2, 0}), nullptr).picture, ::testing::ElementsAre(0.5f, 0.5f, 128.0f, 64.0f));
}

TEST(MainView, CarriesTheRecordsValuesAndTheFramesNoiseOffset) {
  ViewsRecord views;
  views.shadow_size = 3072;
  views.shadow_taps = 24;
  views.land_second_reach = 138.0f;
  views.mip_bias = -1.0f;
  views.shelter[0] = {2.0f, 0.0f, 0.0f, 0.0f};
  // The record's first entry goes to `shelter_n` and the following ones to `shelter`, so index 64
  // here lands at 63 there.
  views.shelter[64] = {9.0f, 9.0f, 9.0f, 9.0f};
  views.frame_counter = 3;
  const View v = main_view(views, input_at({0, 2, 0}), nullptr);
  EXPECT_EQ(v.shadow[3], 3072.0f);
  EXPECT_EQ(v.reach[3], 24.0f);
  EXPECT_EQ(v.terrain_sun3[0], 138.0f);
  EXPECT_EQ(v.motion[3], -1.0f);
  EXPECT_EQ(v.shelter_n[0], 2.0f);
  EXPECT_EQ(v.shelter[63][0], 9.0f);
  // The product wraps at 32 bits: 3 * 2654435769 becomes 3668340011. Its top 24 bits fit a float
  // exactly, so the result, about 0.854, stays below 1.
  EXPECT_EQ(v.params[3], static_cast<float>((3u * 2654435769u) >> 8) / 16777216.0f);
  const shadow::PlanEntry entry{ov_base::kIdentity, {}, {}};
  // A caster view is the main view with its matrix replaced and its mip bias cleared; the eye
  // remains the main camera's.
  const View caster = caster_view(v, entry);
  EXPECT_EQ(caster.view_proj, ov_base::kIdentity);
  EXPECT_EQ(caster.motion[3], 0.0f);
  EXPECT_EQ(caster.eye, v.eye);
}

}  // namespace
}  // namespace ov_render::view
