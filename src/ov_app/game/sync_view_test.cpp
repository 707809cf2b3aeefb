/*
 * Checks the view's pure parts on hand-worked numbers, then `fill_view` on a real play world. The
 * camera tests project known points or compare vectors, and the memo tests plant a false eye in
 * the remembered view to tell a reused camera from a remade one. The `fill_view` tests build the
 * world, set up the game and put in an air of their own before filling a frame, so the expected
 * light and exposure come from values the test holds.
 */
#include "ov_app/game/sync_view.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_base/mat4.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace ov_app::game {
namespace {

// The zero targets go through both the shortcut for a scale of exactly 1 and the rounding path. In
// the case of 1000 by 3, the scale 0.9 gives 900 and 3, the scale 0.5 gives 500 and 2, and the
// smaller of each pair is taken.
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

// Divides by clip w, which for this camera is the distance ahead, and keeps w as the fourth part.
// A point level with the eye has w 0 and can't be projected this way.
ov_render::Vec4 project(const ov_render::Mat4& m, ov_render::Vec3 p) {
  const ov_render::Vec4 clip = ov_base::mat4_apply(m, {p[0], p[1], p[2], 1.0f});
  return {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3], clip[3]};
}

TEST(CameraView, YawZeroLooksAlongMinusZWithReversedInfiniteDepth) {
  // The pose lists yaw, pitch, field of view and roll. Taking the origin from the position gives
  // 100 − 64 = 36 and −40 + 64 = 24, exact in float, so the eye can be compared for equality.
  const CameraView view = camera_view({100.0, 5.0, -40.0}, {0.0f, 0.0f, 1.0f, 0.0f}, {64.0, 0.0, -64.0}, 2.0f);
  EXPECT_EQ(view.eye, (ov_render::Vec3{36.0f, 5.0f, 24.0f}));
  EXPECT_NEAR(view.forward[2], -1.0f, 1e-6f);
  const ov_render::Vec4 near = project(view.view_proj, {36.0f, 5.0f, 24.0f - 0.1f});
  EXPECT_NEAR(near[2], 1.0f, 1e-5f) << "0.1 m ahead is the near plane";
  EXPECT_NEAR(near[0], 0.0f, 1e-6f);
  // At a million metres the depth is 0.1 / 1,000,000 = 1e-7: still above zero, yet inside the
  // bound below.
  const ov_render::Vec4 far = project(view.view_proj, {36.0f, 5.0f, 24.0f - 1.0e6f});
  EXPECT_GT(far[2], 0.0f);
  EXPECT_LT(far[2], 1e-6f);
  // A point up and to the right lands up and to the right; the aspect halves x.
  const ov_render::Vec4 corner = project(view.view_proj, {37.0f, 6.0f, 23.0f});
  // The point lies one metre right, up and ahead of the eye, so w is 1 and the projected values
  // are the projection's own factors: about 1.83 for y and, at aspect 2, 0.915 for x.
  const float f = 1.0f / std::tan(0.5f);
  EXPECT_NEAR(corner[0], f / 2.0f, 1e-5f);
  EXPECT_NEAR(corner[1], f, 1e-5f);
}

TEST(CameraView, TheRollTurnsOnlyTheUpVector) {
  const float quarter = std::numbers::pi_v<float> / 2.0f;
  const CameraView level = camera_view({}, {0.7f, 0.2f, 1.0f, 0.0f}, {}, 1.0f);
  const CameraView rolled = camera_view({}, {0.7f, 0.2f, 1.0f, quarter}, {}, 1.0f);
  // Exact equality holds because `forward` is worked out from yaw and pitch alone, without the
  // quaternion that carries the roll.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(level.forward[k], rolled.forward[k]);
  // A quarter roll looking along −z turns up from +y to −x.
  const CameraView ahead = camera_view({}, {0.0f, 0.0f, 1.0f, quarter}, {}, 1.0f);
  EXPECT_NEAR(ahead.up[0], -1.0f, 1e-6f);
  EXPECT_NEAR(ahead.up[1], 0.0f, 1e-6f);
  // Both up vectors are square to the same `forward`, so a quarter turn between them must bring
  // their dot product to zero.
  const float dot = level.up[0] * rolled.up[0] + level.up[1] * rolled.up[1] + level.up[2] * rolled.up[2];
  EXPECT_NEAR(dot, 0.0f, 1e-5f);
}

// Compares by value, so -0 and 0 count as equal here, unlike in the memo's own test of its inputs.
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
  // Plants an eye that the inputs could not give. Getting it back on the next call proves the
  // stored view was returned and not worked out again.
  memo.view->eye = {-7.0f, -7.0f, -7.0f};
  EXPECT_EQ(remembered_camera_view(memo, pos, pose, origin, 2.0f).eye, (ov_render::Vec3{-7.0f, -7.0f, -7.0f}));

  struct Case {
    const char* name;
    ov_world::WorldPos pos;
    ov_world::view::ViewPose pose;
    std::array<double, 3> origin;
    float aspect;
  };
  // Each case differs from the starting inputs in one value, so a comparison missing from the memo
  // fails under that value's name.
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
    // A new memo per case keeps one case's inputs from becoming the next one's starting point.
    CameraMemo fresh;
    static_cast<void>(remembered_camera_view(fresh, pos, pose, origin, 2.0f));
    // The planted eye matters most for yaw -0: its camera equals the one for yaw 0 under ==, so
    // without the mark a wrongly reused view would pass.
    fresh.view->eye = {-7.0f, -7.0f, -7.0f};
    EXPECT_TRUE(same_view(remembered_camera_view(fresh, c.pos, c.pose, c.origin, c.aspect),
                          camera_view(c.pos, c.pose, c.origin, c.aspect)))
        << c.name;
  }
}

// Brightness 1.2 times air 2.0 gives 2.4, and the menus bring that to 0.432. With the interiors'
// 1.3 alone the menus give 0.234, which shows that both factors apply together.
TEST(ViewExposure, TheMenusDarkenTheSameAirAndInteriorsApplyOnlyWhenPresent) {
  EXPECT_FLOAT_EQ(view_exposure(1.2, 2.0f, std::nullopt, false), 2.4f);
  EXPECT_FLOAT_EQ(view_exposure(1.2, 2.0f, std::nullopt, true), 2.4f * 0.18f);
  EXPECT_FLOAT_EQ(view_exposure(1.0, 1.0f, 1.3f, false), 1.3f);
  EXPECT_FLOAT_EQ(view_exposure(1.0, 1.0f, 1.3f, true), 1.3f * 0.18f);
}

// The view's light is the play world's atmosphere, read as any resource the step needs: a world whose air
// is gone stops the program naming it rather than drawing under a light of the frame sync's own.
TEST(FillView, LightsTheFrameWithThePlayWorldsAirAndStopsWithoutIt) {
  ov_platform::testing::ScratchDir data;
  GameState game;
  build_play_world(game, (data.path() / "no such folder").string());
  set_up_game(game);
  ov_render::sky::SkyInput dusk = ov_render::sky::default_input();
  dusk.time_of_day = 0.47f;
  // Replaces the air the world was built with, so the light compared below comes from this
  // computed dusk.
  game.play_world.resource_mut<air::Air>() = ov_render::sky::compute(dusk);
  // Both scales are 1 and the software flag is off, so the size stays 64 by 48 and the clouds are
  // left in.
  const ov_render::ViewHandOver handed{{64, 48}, 1.0f, 1.0f, false};
  SyncInput input;
  fill_view(game, handed, input);
  EXPECT_EQ(input.frame.light.sun_dir, game.play_world.resource<air::Air>().tail.sun_dir);
  EXPECT_EQ(input.frame.light.shade, game.play_world.resource<air::Air>().tail.shade);

  static_cast<void>(game.play_world.remove_resource<air::Air>());
  // The same call succeeded above, so the missing air is the one difference. The death test runs
  // the call in a child process and matches the text against its error output.
  EXPECT_DEATH(fill_view(game, handed, input), "Resource does not exist");
}

// The exposure follows the air's own (the sky's answer for its light), times the player's brightness, the
// insides' gain where the play world has insides, and the menus' darkening.
TEST(FillView, TheExposureTakesTheAirsOwn) {
  ov_platform::testing::ScratchDir data;
  GameState game;
  build_play_world(game, (data.path() / "no such folder").string());
  set_up_game(game);
  game.settings.brightness = 1.25;
  air::Air& air = game.play_world.resource_mut<air::Air>();
  air = ov_render::sky::compute(ov_render::sky::default_input());
  // Set after the assignment above, which replaces the whole air and would overwrite it.
  air.tail.exposure = 1.6f;
  float expected = 1.25f * 1.6f;
  // Interiors and menus are read from the built world rather than assumed, so the expected value
  // follows its state: 1.25 × 1.6 = 2.0 with neither, 0.36 with the menus alone.
  if (const auto* insides = game.play_world.get_resource<interiors::Interiors>()) expected *= insides->light_gain;
  if (game.play_world.resource<ov_world::MenusOnly>().value) expected *= kMenuExposure;
  SyncInput input;
  fill_view(game, ov_render::ViewHandOver{{64, 48}, 1.0f, 1.0f, false}, input);
  EXPECT_FLOAT_EQ(input.exposure, expected);
  EXPECT_FLOAT_EQ(input.frame.post.look.exposure, expected);
}

}  // namespace
}  // namespace ov_app::game
