// The water's look from the atmosphere: night colours whatever the region, the region's weight by full day,
// the low sun's factor, the glint's sun and moon formulas either side of the horizon, and no rain rings above
// the snow band.
#include "ov_app/present/water/look.hpp"

#include "ov_render/face/renderer.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace ov_app::water {
namespace {

ov_render::sky::Air air_of(float day, float sun_height, float key_base) {
  ov_render::sky::Air air;
  air.tail.day = day;
  air.tail.sun_height = sun_height;
  air.tail.key_base = key_base;
  air.tail.key_strength = 3.2f;
  air.tail.key_colour = {1.0f, 0.5f, 0.25f};
  air.tail.sky_tint = {1.0f, 1.0f, 1.0f};
  air.tail.ambient_colour = {0.5f, 0.5f, 1.0f};
  air.tail.ambient_strength = 2.0f;
  air.tail.water_mirror = 1.0f;
  air.sky[ov_render::sky::row(offsetof(ov_render::View, mood_water))] = {1.0f, 0.0f, 0.0f, 0.7f};
  air.sky[ov_render::sky::row(offsetof(ov_render::View, mood_shallow))] = {0.0f, 1.0f, 0.0f, 0.0f};
  return air;
}

void expect_near(const ov_render::Vec3& got, const ov_render::Vec3& want, const char* what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-6f) << what << " channel " << c;
}

TEST(WaterLook, NightDayAndTheLowSun) {
  const auto night = water_look(air_of(0.0f, -0.5f, 0.3f), 0.0f);
  expect_near(night.deep, {0.0030352699f, 0.011612245f, 0.019382361f}, "night deep");
  expect_near(night.foam, {0.20507871f, 0.30498737f, 0.3515327f}, "night foam");
  EXPECT_EQ(night.tint, 0.0f);
  EXPECT_EQ(night.day, 0.0f);
  EXPECT_FLOAT_EQ(night.clarity, 0.7f);

  // Full day, key light at full strength: no low sun, the region's tints weigh 0.92.
  const auto noon = water_look(air_of(1.0f, 0.9f, 3.2f), 0.0f);
  EXPECT_EQ(noon.tint, 0.0f);
  expect_near(noon.deep, {0.08f * 0.011612245f + 0.92f, 0.08f * 0.061246071f, 0.08f * 0.093058981f}, "day deep");
  expect_near(noon.shallow, {0.08f * 0.045186203f, 0.08f * 0.1499598f + 0.92f, 0.08f * 0.13286833f}, "day shallow");
  // Light of the mirrored land: 0.55 × 3.2 × key + 0.6 × 2 × ambient.
  expect_near(noon.reflect_light, {1.76f + 0.6f, 0.88f + 0.6f, 0.44f + 1.2f}, "mirrored land");

  // Sun just below the horizon: at −0.015 s = 0.5 and S = 0.5, so a key light of 0.25 by day gives e = 0.5;
  // at −0.03 s = 1/3, S = 7/27 and e = 1 − 27/28.
  EXPECT_NEAR(water_look(air_of(1.0f, -0.015f, 0.25f), 0.0f).tint, 0.5f, 1e-5f);
  EXPECT_NEAR(water_look(air_of(1.0f, -0.03f, 0.25f), 0.0f).tint, 1.0f / 28.0f, 1e-5f);
}

TEST(WaterLook, TheGlintTakesTheSunAtTheHorizonAndTheMoonBelowIt) {
  const auto at = water_look(air_of(0.5f, 0.0f, 1.0f), 0.0f);
  expect_near(at.glint, {1.0f, 0.5f * 0.90466136f, 0.25f * 0.71569365f}, "sun glint");
  const auto below = water_look(air_of(0.5f, -0.0001f, 1.0f), 0.0f);
  expect_near(below.glint, {0.57758051f * 3.2f / 1.5f, 0.65837485f * 3.2f / 1.5f, 3.2f / 1.5f}, "moon glint");
}

TEST(WaterLook, RainMakesRingsOnlyBelowTheSnowBand) {
  ov_render::sky::Air air = air_of(1.0f, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(water_look(air, 0.8f).rain, 0.8f);
  air.tail.snow_band = 1.0f;
  EXPECT_EQ(water_look(air, 1.0f).rain, 0.0f);
  ov_render::water::WaterLook base;
  base.mirror_scale = 0.25f;
  EXPECT_EQ(water_look(air, 0.0f, base).mirror_scale, 0.25f) << "the quality's mirror scale stays";
}

}  // namespace
}  // namespace ov_app::water
