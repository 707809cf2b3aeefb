#include "ov_app/game/sync_view.hpp"

#include "ov_render/core/mat4.hpp"
#include "ov_render/passes/sky/sky_life.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace ov_app::game {
namespace {

TEST(RenderSize, TakesThePerAxisSmallerOfTheTwoScalesAndNeverLessThanOne) {
  struct Case {
    const char* name;
    std::pair<std::uint32_t, std::uint32_t> target;
    float render_scale, second_scale;
    std::pair<std::uint32_t, std::uint32_t> expected;
  };
  const Case cases[] = {
      {"zero target", {0, 0}, 1.0f, 1.0f, {1, 1}},
      {"zero target scaled", {0, 0}, 0.5f, 0.67f, {1, 1}},
      {"0.5 and 0.67", {1920, 1080}, 0.5f, 0.67f, {960, 540}},
      {"the second the smaller", {1000, 3}, 0.9f, 0.5f, {500, 2}},  // 1.5 rounds away from zero
      {"halves away from zero", {5, 5}, 0.5f, 1.0f, {3, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(render_size(c.target, c.render_scale, c.second_scale), c.expected) << c.name;
}

ov_render::Vec4 project(const ov_render::Mat4& m, ov_render::Vec3 p) {
  const ov_render::Vec4 clip = ov_render::mat4_apply(m, {p[0], p[1], p[2], 1.0f});
  return {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3], clip[3]};
}

TEST(CameraView, YawZeroLooksAlongMinusZWithReversedInfiniteDepth) {
  const CameraView view = camera_view({100.0, 5.0, -40.0}, {0.0f, 0.0f, 1.0f, 0.0f}, {64.0, 0.0, -64.0}, 2.0f);
  EXPECT_EQ(view.eye, (ov_render::Vec3{36.0f, 5.0f, 24.0f}));
  EXPECT_NEAR(view.forward[2], -1.0f, 1e-6f);
  const ov_render::Vec4 near = project(view.view_proj, {36.0f, 5.0f, 24.0f - 0.1f});
  EXPECT_NEAR(near[2], 1.0f, 1e-5f) << "0.1 m ahead is the near plane";
  EXPECT_NEAR(near[0], 0.0f, 1e-6f);
  const ov_render::Vec4 far = project(view.view_proj, {36.0f, 5.0f, 24.0f - 1.0e6f});
  EXPECT_GT(far[2], 0.0f);
  EXPECT_LT(far[2], 1e-6f);
  // A point up and to the right lands up and to the right; the aspect halves x.
  const ov_render::Vec4 corner = project(view.view_proj, {37.0f, 6.0f, 23.0f});
  const float f = 1.0f / std::tan(0.5f);
  EXPECT_NEAR(corner[0], f / 2.0f, 1e-5f);
  EXPECT_NEAR(corner[1], f, 1e-5f);
}

TEST(CameraView, TheRollTurnsOnlyTheUpVector) {
  const float quarter = std::numbers::pi_v<float> / 2.0f;
  const CameraView level = camera_view({}, {0.7f, 0.2f, 1.0f, 0.0f}, {}, 1.0f);
  const CameraView rolled = camera_view({}, {0.7f, 0.2f, 1.0f, quarter}, {}, 1.0f);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(level.forward[k], rolled.forward[k]);
  // A quarter roll looking along −z turns up from +y to −x.
  const CameraView ahead = camera_view({}, {0.0f, 0.0f, 1.0f, quarter}, {}, 1.0f);
  EXPECT_NEAR(ahead.up[0], -1.0f, 1e-6f);
  EXPECT_NEAR(ahead.up[1], 0.0f, 1e-6f);
  const float dot = level.up[0] * rolled.up[0] + level.up[1] * rolled.up[1] + level.up[2] * rolled.up[2];
  EXPECT_NEAR(dot, 0.0f, 1e-5f);
}

bool same_view(const CameraView& a, const CameraView& b) {
  return a.view_proj == b.view_proj && a.projection == b.projection && a.eye == b.eye && a.forward == b.forward &&
         a.up == b.up;
}

// A camera at rest is taken from the memo (a marked memo comes back untouched); any input whose bits changed,
// -0 for 0 included, makes it anew, with the bytes `camera_view` gives.
TEST(CameraMemo, AnUnchangedCameraIsTakenAgainAndAnyChangedInputBitMakesItAnew) {
  const ov_world::WorldPos pos{100.0, 5.0, -40.0};
  const ov_world::view::ViewPose pose{0.0f, 0.3f, 1.0f, 0.0f};
  const std::array<double, 3> origin{64.0, 0.0, -64.0};
  CameraMemo memo;
  EXPECT_TRUE(same_view(remembered_camera_view(memo, pos, pose, origin, 2.0f), camera_view(pos, pose, origin, 2.0f)));
  memo.view->eye = {-7.0f, -7.0f, -7.0f};
  EXPECT_EQ(remembered_camera_view(memo, pos, pose, origin, 2.0f).eye, (ov_render::Vec3{-7.0f, -7.0f, -7.0f}));

  struct Case {
    const char* name;
    ov_world::WorldPos pos;
    ov_world::view::ViewPose pose;
    std::array<double, 3> origin;
    float aspect;
  };
  const Case cases[] = {
      {"moved x", {100.5, 5.0, -40.0}, pose, origin, 2.0f},
      {"moved y", {100.0, 5.5, -40.0}, pose, origin, 2.0f},
      {"moved z", {100.0, 5.0, -40.5}, pose, origin, 2.0f},
      {"yaw -0", pos, {-0.0f, 0.3f, 1.0f, 0.0f}, origin, 2.0f},
      {"pitch", pos, {0.0f, 0.31f, 1.0f, 0.0f}, origin, 2.0f},
      {"fov", pos, {0.0f, 0.3f, 1.1f, 0.0f}, origin, 2.0f},
      {"roll", pos, {0.0f, 0.3f, 1.0f, 0.2f}, origin, 2.0f},
      {"origin x", pos, pose, {0.0, 0.0, -64.0}, 2.0f},
      {"origin y", pos, pose, {64.0, 1.0, -64.0}, 2.0f},
      {"origin z", pos, pose, {64.0, 0.0, 0.0}, 2.0f},
      {"aspect", pos, pose, origin, 1.5f},
  };
  for (const Case& c : cases) {
    CameraMemo fresh;
    static_cast<void>(remembered_camera_view(fresh, pos, pose, origin, 2.0f));
    fresh.view->eye = {-7.0f, -7.0f, -7.0f};
    EXPECT_TRUE(same_view(remembered_camera_view(fresh, c.pos, c.pose, c.origin, c.aspect),
                          camera_view(c.pos, c.pose, c.origin, c.aspect)))
        << c.name;
  }
}

TEST(ViewExposure, TheMenusDarkenTheSameAirAndInteriorsApplyOnlyWhenPresent) {
  EXPECT_FLOAT_EQ(view_exposure(1.2, 2.0f, std::nullopt, false), 2.4f);
  EXPECT_FLOAT_EQ(view_exposure(1.2, 2.0f, std::nullopt, true), 2.4f * 0.18f);
  EXPECT_FLOAT_EQ(view_exposure(1.0, 1.0f, 1.3f, false), 1.3f);
  EXPECT_FLOAT_EQ(view_exposure(1.0, 1.0f, 1.3f, true), 1.3f * 0.18f);
}

TEST(AirLight, HandsTheAtmosphereRowsAndTheKeyLightOverKeepingTheTrailWindow) {
  ov_render::sky::SkyInput in = ov_render::sky::default_input();
  in.time_of_day = 0.73f;
  in.weather = {0.6f, 0.4f, 0.0f, 0.2f, 0.3f};
  const ov_render::sky::Air air = ov_render::sky::compute(in);
  ov_render::FrameInput frame;
  frame.atmosphere.back() = {1.0f, 2.0f, 3.0f, 4.0f};  // the trails' window
  air_light(frame, air);
  for (std::size_t r = 0; r + 1 < frame.atmosphere.size(); ++r) EXPECT_EQ(frame.atmosphere[r], air.sky[r]) << r;
  EXPECT_EQ(frame.atmosphere.back(), (ov_render::Vec4{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(frame.light.sun_dir, air.tail.sun_dir);  // the moon at night
  EXPECT_EQ(frame.light.sun_color, air.tail.sun_colour);
  EXPECT_EQ(frame.light.fog_density, air.tail.fog_density);
  EXPECT_EQ(frame.light.sky_fill[1], air.tail.ambient_colour[1] * air.tail.ambient_strength);
  EXPECT_EQ(frame.light.foliage, air.tail.foliage);
  // Without clouds the mask, the life map and the march are all off.
  ASSERT_LE(frame.atmosphere[ov_render::kCloudFormRow][0], 1.5f);
  without_clouds(frame);
  EXPECT_FALSE(ov_render::sky::cloud_mask_needed(frame.atmosphere[ov_render::kCloudFormRow], 1.0f));
  EXPECT_FALSE(ov_render::sky::life_map_needed(false, frame.atmosphere[ov_render::kCloudSlabRow]));
}

// The lighting block reaches the passes: all eight rows, the sun-shadow strength and the penumbra are the
// atmosphere record's, by day, at a low sun and under the moon, in clear and in closed weather; the shade's
// tint is never black, or every face turned from the sun would lose its sky fill.
TEST(AirLight, HandsTheLightingBlockWithTheSunShadowOver) {
  struct Case {
    float time_of_day, cloud, rain;
  };
  for (const Case c : {Case{0.3f, 0.0f, 0.0f}, Case{0.45f, 0.0f, 0.0f}, Case{0.3f, 0.8f, 0.3f}, Case{0.73f, 0.2f, 0.0f}}) {
    SCOPED_TRACE(c.time_of_day);
    ov_render::sky::SkyInput in = ov_render::sky::default_input();
    in.time_of_day = c.time_of_day;
    in.weather = {c.cloud, c.rain, 0.0f, 0.0f, 0.0f};
    const ov_render::sky::AirTail t = ov_render::sky::compute(in).tail;
    ov_render::FrameInput frame;
    air_light(frame, ov_render::sky::compute(in));
    const ov_render::FrameLight& l = frame.light;
    const std::array<std::pair<ov_render::Vec4, std::array<float, 4>>, 8> rows{{{l.shade, t.shade},
                                                                                {l.light, t.light},
                                                                                {l.rim_tint, t.rim_tint},
                                                                                {l.through_tint, t.through_tint},
                                                                                {l.bounce_tint, t.bounce_tint},
                                                                                {l.foliage, t.foliage},
                                                                                {l.foliage_to, t.foliage_to},
                                                                                {l.floor_green, t.floor_green}}};
    for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r].first, rows[r].second) << "row " << r;
    EXPECT_GT(l.shade[0] + l.shade[1] + l.shade[2], 0.5f);
    EXPECT_GE(l.shade[2], l.shade[0]) << "the sky in shade is cool";
    EXPECT_GT(l.light[0], 0.0f);
    EXPECT_EQ(l.sun_shadow_strength, t.sun_shadow_strength);
    EXPECT_GT(l.sun_shadow_strength, 0.0f);
    EXPECT_EQ(l.penumbra_scale, t.penumbra_scale);
  }
}

// Without an atmosphere record the frame is lit as the sky computation lights the hour in calm weather,
// lighting block and all, under a clear sky.
TEST(PlainDaylight, IsTheSkyComputationsLightAtTheHourWithoutClouds) {
  ov_render::sky::SkyInput in = ov_render::sky::default_input();
  in.time_of_day = 0.45f;
  ov_render::FrameInput lit;
  air_light(lit, ov_render::sky::compute(in));
  ov_render::FrameInput plain;
  plain_daylight(plain, 0.45f);
  EXPECT_EQ(plain.light.sun_dir, lit.light.sun_dir);
  EXPECT_EQ(plain.light.shade, lit.light.shade);
  EXPECT_EQ(plain.light.floor_green, lit.light.floor_green);
  EXPECT_EQ(plain.light.sun_shadow_strength, lit.light.sun_shadow_strength);
  EXPECT_GT(plain.atmosphere[ov_render::kCloudFormRow][0], 1.5f);
  EXPECT_EQ(plain.light.cloud_shadow_strength, 0.0f);
}

}  // namespace
}  // namespace ov_app::game
