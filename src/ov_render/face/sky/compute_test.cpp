#include "ov_render/face/sky/compute.hpp"

#include "ov_world/lightning.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace ov_render::sky {
namespace {

float degrees_up(const std::array<float, 3>& d) {
  return static_cast<float>(std::asin(static_cast<double>(d[1])) * 180.0 / 3.141592653589793);
}

// The FNV-1a digest of the record's bytes: the rows, the tail's fields and the water flag.
std::uint64_t digest(const Air& air) {
  std::uint64_t h = 1469598103934665603ull;
  const auto eat = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  eat(air.sky.data(), sizeof(air.sky));
  eat(&air.tail, sizeof(air.tail));
  const std::uint8_t wet = air.under_water.has_value() ? 1 : 0;
  eat(&wet, 1);
  return h;
}

TEST(SkyCompute, SunAndMoonFollowTheirGreatCircles) {
  EXPECT_NEAR(degrees_up(sun_direction(0.23f)), 62.0f, 0.05f);
  for (const float t : {0.48f, 0.98f}) EXPECT_NEAR(sun_direction(t)[1], 0.0f, 1e-5f) << t;
  // Highest at 0.23 against the neighbouring times; the moon highest at 0.73.
  for (const float dt : {-0.01f, 0.01f}) {
    EXPECT_GT(sun_direction(0.23f)[1], sun_direction(0.23f + dt)[1]);
    EXPECT_GT(moon_direction(0.73f)[1], moon_direction(0.73f + dt)[1]);
  }
  EXPECT_NEAR(moon_direction(0.73f)[1], 0.6574203f, 1e-6f);
  // The sun is below the horizon between 0.48 and 0.98, and the moon above it.
  EXPECT_LT(sun_direction(0.7f)[1], 0.0f);
  EXPECT_GT(moon_direction(0.7f)[1], 0.0f);
  // Unit directions throughout.
  for (float t = 0.0f; t < 1.0f; t += 0.0625f) {
    const auto s = sun_direction(t);
    EXPECT_NEAR(s[0] * s[0] + s[1] * s[1] + s[2] * s[2], 1.0f, 1e-5f) << t;
  }
}

TEST(SkyCompute, DayFactorAndTimeWrap) {
  struct Case {
    float t, day;
  };
  for (const Case c : {Case{0.0f, 1.0f}, Case{0.3f, 1.0f}, Case{0.48f, 0.5f}, Case{0.5f, 0.0f}, Case{0.7f, 0.0f},
                       Case{0.98f, 0.5f}, Case{-0.3f, 0.0f}}) {
    EXPECT_NEAR(day_factor(c.t), c.day, 1e-5f) << c.t;
  }
  // 1.3 and -0.7 are 0.3: the same record.
  SkyInput in = default_input();
  const Air base = compute(in);
  for (const float t : {1.3f, -0.7f}) {
    in.time_of_day = t;
    const Air other = compute(in);
    for (std::size_t r = 0; r < base.sky.size(); ++r) {
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(other.sky[r][k], base.sky[r][k], 2e-4f) << t << " row " << r;
    }
  }
}

TEST(SkyCompute, KeyLightIsTheSunByDayAndTheMoonByNight) {
  SkyInput in = default_input();
  in.time_of_day = 0.23f;
  const Air noon = compute(in);
  EXPECT_EQ(noon.tail.sun_dir, sun_direction(0.23f));
  EXPECT_NEAR(noon.tail.key_base, 3.2f, 1e-5f);
  in.time_of_day = 0.73f;
  const Air night = compute(in);
  EXPECT_EQ(night.tail.sun_dir, moon_direction(0.73f));
  EXPECT_NEAR(night.tail.key_base, 1.15f, 1e-5f);
  EXPECT_GT(night.tail.key_colour[2], night.tail.key_colour[0]);  // blue high up
  // Night is darker than day in the sky and the fills.
  EXPECT_LT(night.sky[row(offsetof(View, sky_zenith))][2], 0.2f * noon.sky[row(offsetof(View, sky_zenith))][2]);
  EXPECT_LT(night.tail.ambient_colour[1], noon.tail.ambient_colour[1]);
  // The fixed rows.
  EXPECT_EQ(noon.sky[row(offsetof(View, sky_disc))], (Vec4{0.9994502f, 0.9993786f, 2.4f, 0.8f}));
  EXPECT_EQ(noon.sky[row(offsetof(View, valley))][3], 1400.0f);
  EXPECT_EQ(noon.sky[row(offsetof(View, cloud_light_dir))][3], 0.75f);
  EXPECT_FALSE(noon.under_water.has_value());
}

// By night the moon is the key light at its own strength, 1.15 × smoothstep(4 × its height): only rain (and a
// cloud before it) dims it, never the night itself, so that a foe in the moonlight is seen. The sun's light is
// the same rule by day.
TEST(SkyCompute, TheMoonLightsWithItsOwnStrengthThroughTheNight) {
  struct Case {
    float time;
    float rain;
  };
  const auto smooth = [](float x) {
    const float c = std::clamp(x, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
  };
  for (const Case c : {Case{0.73f, 0.0f}, Case{0.52f, 0.0f}, Case{0.6f, 0.0f}, Case{0.9f, 0.0f}, Case{0.955f, 0.0f},
                       Case{0.73f, 0.5f}, Case{0.6f, 1.0f}}) {
    SkyInput in = default_input();
    in.time_of_day = c.time;
    in.weather = {0.0f, c.rain, 0.0f, 0.0f, 0.0f};
    const Air night = compute(in);
    ASSERT_LT(night.tail.sun_height, 0.0f) << c.time;
    const float moon = 1.15f * smooth(4.0f * moon_direction(c.time)[1]);
    EXPECT_NEAR(night.tail.key_base, moon, 1e-5f) << c.time;
    EXPECT_NEAR(night.tail.key_strength, moon * (1.0f - 0.35f * c.rain), 1e-5f) << c.time << " rain " << c.rain;
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(night.tail.sun_colour[k], night.tail.key_colour[k] * night.tail.key_strength, 1e-6f) << c.time;
    }
  }
  // The moon high and the sky clear: a blue light of more than a third of the noon sun's in its blue.
  SkyInput in = default_input();
  in.weather = {};
  in.time_of_day = 0.73f;
  const Air night = compute(in);
  in.time_of_day = 0.23f;
  const Air noon = compute(in);
  EXPECT_GT(night.tail.sun_colour[2], 0.3f * noon.tail.sun_colour[2]);
  EXPECT_GT(night.tail.sun_colour[2], night.tail.sun_colour[0]);
}

TEST(SkyCompute, NearFlashEnvelope) {
  EXPECT_NEAR(near_flash_envelope(0.1, 150.0), 0.25f, 1e-6f);
  EXPECT_NEAR(near_flash_envelope(0.1, 1550.0), 0.1f, 1e-6f);
  EXPECT_NEAR(near_flash_envelope(0.1, 9000.0), 0.1f, 1e-6f);
  EXPECT_EQ(near_flash_envelope(0.6, 150.0), 0.0f);
  EXPECT_EQ(near_flash_envelope(-0.01, 150.0), 0.0f);
  EXPECT_NEAR(near_flash_envelope(0.05, 100.0), 1.0f, 1e-6f);
}

// The first clock of a strike of the seed at storm 1, and its slot.
std::optional<ov_world::sky::Strike> first_strike(std::uint32_t seed) {
  for (std::int32_t slot = 0; slot < 400; ++slot) {
    if (auto s = ov_world::sky::strike_in_slot(seed, 1.0f, slot)) return s;
  }
  return std::nullopt;
}

TEST(SkyCompute, LightningNeedsAStormAndFlashingScalesIt) {
  const auto strike = first_strike(7);
  ASSERT_TRUE(strike.has_value());
  SkyInput in = default_input();
  in.seed = 7;
  in.clock = static_cast<float>(strike->time + 0.03);
  in.weather = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
  const auto flash_of = [](const Air& a) { return a.sky[row(offsetof(View, weather))][1]; };
  const Air storm = compute(in);
  EXPECT_GT(flash_of(storm), 0.3f);
  EXPECT_EQ(storm.sky[row(offsetof(View, flash))][3], flash_of(storm));
  in.flashing = 0.2f;
  EXPECT_NEAR(flash_of(compute(in)), 0.2f * flash_of(storm), 1e-6f);
  in.flashing = 0.0f;
  const Air dimmed = compute(in);
  EXPECT_EQ(flash_of(dimmed), 0.0f);
  EXPECT_EQ(dimmed.sky[row(offsetof(View, storm_flash))][3], 0.0f);
  EXPECT_GT(dimmed.sky[row(offsetof(View, storm))][3], 0.9f);  // the cell stays
  // Below storm 0.5 no near flash; below 0.3 no cell.
  in.flashing = 1.0f;
  in.weather[2] = 0.49f;
  const Air low = compute(in);
  EXPECT_EQ(flash_of(low), 0.0f);
  EXPECT_GT(low.sky[row(offsetof(View, storm))][3], 0.0f);
  in.weather[2] = 0.3f;
  EXPECT_EQ(compute(in).sky[row(offsetof(View, storm))], (Vec4{}));
}

TEST(SkyCompute, CloudCoverFollowsTheWeather) {
  SkyInput in = default_input();
  const auto threshold = [&](float cloud) {
    in.weather[0] = cloud;
    return compute(in).sky[row(offsetof(View, cloud_form))][0];
  };
  const float clear = threshold(0.0f);
  const float half = threshold(0.5f);
  const float full = threshold(1.0f);
  EXPECT_LE(clear, 1.5f);  // a fifth of the sky at least carries cloud
  EXPECT_GT(clear, half);
  EXPECT_GT(half, full);
  // Rain lowers the base and deepens the layer; snow falls only above the band.
  in.weather = {0.5f, 1.0f, 0.0f, 0.0f, 1.0f};
  in.snow_height = 1000.0f;
  in.view_height = 900.0f;
  const Air below = compute(in);
  in.view_height = 1100.0f;
  const Air above = compute(in);
  EXPECT_EQ(below.tail.snow_band, 0.0f);
  EXPECT_EQ(above.tail.snow_band, 1.0f);
  EXPECT_EQ(below.sky[row(offsetof(View, snow))][3], 0.0f);
  EXPECT_EQ(above.sky[row(offsetof(View, snow))][3], 1.0f);
  EXPECT_EQ(above.sky[row(offsetof(View, snow))][1], 1000.0f);
}

TEST(SkyCompute, AnOvercastSkyHidesTheRaysOnlyFromBelowItsBaseByDay) {
  const auto smooth = [](float x) {
    const float c = std::clamp(x, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
  };
  // The ray strength before any cloud: the sun's by day, the high moon's by night.
  const auto open_rays = [&](float time) {
    const float h = sun_direction(time)[1];
    if (h > 0.0f) return smooth((h - 0.02f) / 0.13f) * (1.0f - 0.4f * smooth((h - 0.6f) / 0.3f));
    return 0.4f * smooth((-0.1f - h) / 0.15f) * smooth((moon_direction(time)[1] - 0.35f) / 0.25f);
  };
  struct Case {
    const char* name;
    float time;
    float view_height;  // the overcast base lies near 1 km
    bool rays;
  };
  const Case cases[] = {{"noon under the clouds", 0.23f, 0.0f, false},
                        {"noon above the clouds", 0.23f, 5000.0f, true},
                        {"the moon high over the clouds' night", 0.73f, 0.0f, true}};
  for (const Case& c : cases) {
    SkyInput in = default_input();
    in.time_of_day = c.time;
    in.weather = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    in.view_height = c.view_height;
    const Air air = compute(in);
    ASSERT_EQ(air.sky[row(offsetof(View, cloud_form))][0], -1.0f) << c.name;  // overcast
    ASSERT_GT(open_rays(c.time), 0.1f) << c.name;
    const float expected = c.rays ? open_rays(c.time) * in.look.values[0] : 0.0f;
    EXPECT_FLOAT_EQ(air.tail.sun_rays[0], expected) << c.name;
    EXPECT_FLOAT_EQ(air.sky[row(offsetof(View, sun_rays))][0], expected) << c.name;
  }
}

// The region's water tints: blue-green by day, from the region's own values; dark at night; greyer and
// darker under a closed, rainy sky.
TEST(SkyCompute, WaterTintsComeFromTheDayKeysAndTheLook) {
  const auto tints = [](const SkyInput& in) {
    const Air air = compute(in);
    return std::pair{air.sky[row(offsetof(View, mood_water))], air.sky[row(offsetof(View, mood_shallow))]};
  };
  SkyInput in = default_input();
  const auto [deep, shallow] = tints(in);
  // The default look keeps the open water's day colours.
  const std::array<float, 3> day_deep{0.0116f, 0.061254f, 0.093f};
  const std::array<float, 3> day_shallow{0.045f, 0.15f, 0.133f};
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(deep[c], day_deep[c], 1e-5f) << c;
    EXPECT_NEAR(shallow[c], day_shallow[c], 1e-5f) << c;
  }
  EXPECT_EQ(deep[3], in.look.values[43]) << "the clearness";
  EXPECT_GT(deep[2], deep[1]);
  EXPECT_GT(deep[1], deep[0]);
  EXPECT_GT(shallow[1], shallow[0]);

  // Other values of the look scale the keys.
  in.look.values[40] = 0.5f;
  in.look.values[43] = 0.4f;
  in.look.values[44] = 2.0f;
  const auto [deep_l, shallow_l] = tints(in);
  EXPECT_NEAR(deep_l[0], 0.5f * 0.0145f, 1e-6f);
  EXPECT_EQ(deep_l[1], deep[1]);
  EXPECT_EQ(deep_l[3], 0.4f);
  EXPECT_NEAR(shallow_l[1], 2.0f * shallow[1], 1e-6f);

  in = default_input();
  in.time_of_day = 0.7f;
  const auto [deep_n, shallow_n] = tints(in);
  EXPECT_NEAR(deep_n[2], 0.0194f, 1e-6f);
  EXPECT_LT(shallow_n[1], 0.05f);

  in = default_input();
  in.weather = {1.0f, 1.0f, 0.0f, 0.5f, 0.0f};
  const auto [deep_w, shallow_w] = tints(in);
  EXPECT_LT(deep_w[2], deep[2]);
  EXPECT_LT(deep_w[2] - deep_w[0], deep[2] - deep[0]) << "greyer";
  EXPECT_LT(shallow_w[1] - shallow_w[0], shallow[1] - shallow[0]);
}

// The lighting block follows the hour, the weather and the look: the shade is the sky's cool tint at every
// hour; a closing sky greys it, weakens the rim and the sun's shadows and softens them; the low sun warms
// the rim and the light through leaves; the region's look tints the leaves and the green ground.
TEST(SkyCompute, TheLightingBlockFollowsTheHourTheWeatherAndTheLook) {
  const auto tail_at = [](float time_of_day, float cloud, float rain) {
    SkyInput in = default_input();
    in.time_of_day = time_of_day;
    in.weather = {cloud, rain, 0.0f, 0.0f, 0.0f};
    return compute(in).tail;
  };
  const auto chroma = [](const std::array<float, 4>& c) { return c[2] - c[0]; };
  const AirTail noon = tail_at(0.23f, 0.0f, 0.0f);
  const AirTail closed = tail_at(0.23f, 1.0f, 0.6f);
  const AirTail low = tail_at(0.45f, 0.0f, 0.0f);
  const AirTail night = tail_at(0.73f, 0.0f, 0.0f);
  for (const AirTail* t : {&noon, &closed, &low, &night}) {
    EXPECT_GT(chroma(t->shade), 0.0f);
    EXPECT_GT(t->shade[3], 0.0f);
    EXPECT_GT(t->sun_shadow_strength, 0.0f);
    EXPECT_LE(t->sun_shadow_strength, 1.0f);
    EXPECT_GT(t->penumbra_scale, 0.0f);
  }
  EXPECT_LT(chroma(closed.shade), chroma(noon.shade));
  EXPECT_LT(closed.light[1], noon.light[1]);
  EXPECT_LT(closed.sun_shadow_strength, noon.sun_shadow_strength);
  EXPECT_GT(closed.penumbra_scale, noon.penumbra_scale);
  EXPECT_GT(low.rim_tint[0] - low.rim_tint[2], noon.rim_tint[0] - noon.rim_tint[2]);
  EXPECT_GT(low.through_tint[0] - low.through_tint[2], noon.through_tint[0] - noon.through_tint[2]);
  EXPECT_LT(night.foliage[3], noon.foliage[3]) << "the night takes colour out of the leaves";
  EXPECT_GT(night.foliage_to[3], noon.foliage_to[3]);

  SkyInput in = default_input();
  in.time_of_day = 0.23f;
  in.look.values[12] *= 1.5f;
  in.look.values[32] *= 2.0f;
  const AirTail tinted = compute(in).tail;
  EXPECT_FLOAT_EQ(tinted.foliage[0], 1.5f * noon.foliage[0]);
  EXPECT_EQ(tinted.foliage[1], noon.foliage[1]);
  EXPECT_GT(tinted.floor_green[0], noon.floor_green[0]);
}

// The record of eight inputs, pinned: the colour keys and the packing are this table's, chosen once.
TEST(SkyCompute, RepeatsBitForBitAndIsPinned) {
  std::vector<SkyInput> inputs;
  for (int k = 0; k < 8; ++k) {
    SkyInput in = default_input();
    in.time_of_day = 0.125f * static_cast<float>(k) + 0.03f;
    in.weather = {0.14f * k, 0.1f * k, 0.12f * k, 0.05f * k, 0.1f * k};
    in.seed = 1000u + static_cast<std::uint32_t>(k);
    in.clock = 37.5f * static_cast<float>(k * k);
    in.view_x = 100.0 * k;
    in.view_z = -40.0 * k;
    in.view_height = 200.0f * k;
    in.ground_below = 190.0f * k;
    in.drift = {3.5 * k, -2.0 * k};
    inputs.push_back(in);
  }
  std::vector<std::uint64_t> digests;
  for (const SkyInput& in : inputs) {
    const Air a = compute(in);
    const Air b = compute(in);
    EXPECT_EQ(std::memcmp(&a.sky, &b.sky, sizeof(a.sky)), 0);
    EXPECT_EQ(a, b);
    digests.push_back(digest(a));
  }
  for (std::size_t i = 0; i < digests.size(); ++i) {
    for (std::size_t j = i + 1; j < digests.size(); ++j) EXPECT_NE(digests[i], digests[j]);
  }
  const std::vector<std::uint64_t> pinned = {0xe1220c96a75d6e63ull, 0x17fc7d2b66397efcull, 0x1508d91573988307ull,
                                             0x1e6ad8a89e39a6bcull, 0xa59851e1168f626cull, 0x700303fbec13462aull,
                                             0x2136f4e89bbdc015ull, 0x411a8f60aa8564a9ull};
  EXPECT_EQ(digests, pinned);
}

}  // namespace
}  // namespace ov_render::sky
