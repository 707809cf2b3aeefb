#include "ov_app/present/air/air_light.hpp"

#include "ov_app/game/sync_view.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_render/passes/sky/sky_life.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <utility>

namespace ov_app {
namespace {

TEST(AirLight, HandsTheAtmosphereRowsAndTheKeyLightOverKeepingTheTrailWindow) {
  ov_render::sky::SkyInput in = ov_render::sky::default_input();
  in.time_of_day = 0.73f;
  in.weather = {0.6f, 0.4f, 0.0f, 0.2f, 0.3f};
  const ov_render::sky::Air air = ov_render::sky::compute(in);
  ov_render::FrameInput frame;
  frame.atmosphere.back() = {1.0f, 2.0f, 3.0f, 4.0f};  // the trails' window
  air::air_light(frame, air);
  for (std::size_t r = 0; r + 1 < frame.atmosphere.size(); ++r) EXPECT_EQ(frame.atmosphere[r], air.sky[r]) << r;
  EXPECT_EQ(frame.atmosphere.back(), (ov_render::Vec4{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(frame.light.sun_dir, air.tail.sun_dir);  // the moon at night
  EXPECT_EQ(frame.light.sun_color, air.tail.sun_colour);
  EXPECT_EQ(frame.light.fog_density, air.tail.fog_density);
  EXPECT_EQ(frame.light.sky_fill[1], air.tail.ambient_colour[1] * air.tail.ambient_strength);
  EXPECT_EQ(frame.light.foliage, air.tail.foliage);
  // Without clouds the mask, the life map and the march are all off.
  ASSERT_LE(frame.atmosphere[ov_render::kCloudFormRow][0], 1.5f);
  game::without_clouds(frame);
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
    air::air_light(frame, ov_render::sky::compute(in));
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
  air::air_light(lit, ov_render::sky::compute(in));
  ov_render::FrameInput plain;
  testing::plain_daylight(plain, 0.45f);
  EXPECT_EQ(plain.light.sun_dir, lit.light.sun_dir);
  EXPECT_EQ(plain.light.shade, lit.light.shade);
  EXPECT_EQ(plain.light.floor_green, lit.light.floor_green);
  EXPECT_EQ(plain.light.sun_shadow_strength, lit.light.sun_shadow_strength);
  EXPECT_GT(plain.atmosphere[ov_render::kCloudFormRow][0], 1.5f);
  EXPECT_EQ(plain.light.cloud_shadow_strength, 0.0f);
}

}  // namespace
}  // namespace ov_app
