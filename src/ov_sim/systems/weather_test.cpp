/*
 * Checks the weather and wave functions against exact values, ranges and formulas written out
 * again here. The weather tests walk a timeline built for one climate through chosen tick counts
 * and compare the whole record or its wind vector. The wave tests follow the chain from noise to
 * strength to lake height, and end with the stored heights that `refresh_waves` keeps between
 * calls.
 */
#include "ov_sim/systems/weather.hpp"

#include "ov_rules/weather.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace ov_sim::systems::weather {
namespace {

using ov_rules::weather::Climate;
using ov_rules::weather::new_weather_timeline;

TEST(PlayWeather, AClearWorldHasAllSixFieldsZeroOnEveryTick) {
  auto timeline = new_weather_timeline(7, Climate::Clear);
  for (const std::uint64_t ticks : {0ull, 1ull, 30'000ull, 9'000'000ull}) {
    EXPECT_EQ(play_weather_at(timeline, 7, ticks), PlayWeather{}) << ticks;
  }
}

TEST(PlayWeather, TheWindVectorIsOneAndAHalfTimesTheWindAlongTheSlowNoise) {
  auto timeline = new_weather_timeline(11, Climate::Dynamic);
  int windy = 0;
  // Samples six hours at 30 ticks a second, one every 2,910 ticks (97 s), on a single timeline
  // asked in rising order.
  for (std::uint64_t ticks = 0; ticks < 30ull * 3600 * 6; ticks += 30 * 97) {
    const PlayWeather w = play_weather_at(timeline, 11, ticks);
    if (w.wind <= 0.0) {
      EXPECT_EQ(w.wind_x, 0.0);
      EXPECT_EQ(w.wind_z, 0.0);
      continue;
    }
    // Counted so that a run without wind, where the checks below are all skipped, can't pass.
    ++windy;
    // Ticks become seconds by multiplying with 1.0 / 30.0, and the factor 1.5 is applied to the
    // wind first: the comparisons are exact, and another order of operations may round
    // differently.
    const auto [cx, cz] = ov_rules::weather::wind_direction(11, static_cast<double>(ticks) * (1.0 / 30.0));
    EXPECT_EQ(w.wind_x, cx * (w.wind * 1.5));
    EXPECT_EQ(w.wind_z, cz * (w.wind * 1.5));
    EXPECT_NEAR(std::hypot(w.wind_x, w.wind_z), 1.5 * w.wind, 1e-12);
  }
  EXPECT_GT(windy, 0) << "six hours of dynamic weather bring some wind";
}

TEST(PlayWeather, SameSeedTimelineAndTickGiveTheSameWeather) {
  // Each side gets its own timeline, since `play_weather_at` takes it by mutable reference and a
  // shared one could carry state from the first call into the second.
  auto a = new_weather_timeline(5, Climate::Rainy);
  auto b = new_weather_timeline(5, Climate::Rainy);
  EXPECT_EQ(play_weather_at(a, 5, 123'456), play_weather_at(b, 5, 123'456));
}

TEST(WaterWaves, CalmStrengthStaysBetweenTwoAndFiveTenthsAndAStormAtMostNineTenths) {
  for (std::uint32_t seed : {0u, 1u, 0xdeadbeefu}) {
    for (double t = 0.0; t < 5000.0; t += 7.3) {
      const double noise = wave_strength_noise(seed, t);
      EXPECT_GE(wave_strength(0.0, noise), 0.2);
      EXPECT_LE(wave_strength(0.0, noise), 0.5);
      EXPECT_LE(wave_strength(1.0, noise), 0.9);
    }
  }
}

// The hash of the noise, written out again so that the t = 0 value is checked against the formula.
double hash(std::uint32_t v) {
  v ^= v >> 15;
  v *= 0x85ebca6bu;
  v ^= v >> 13;
  v *= 0xc2b2ae35u;
  v ^= v >> 16;
  // Dividing by 2^32 maps the 32-bit value into 0 up to, but not including, 1.
  return v / 4294967296.0;
}

TEST(WaterWaves, AtTimeZeroTheNoiseAveragesTheTwoOctavesOfCellZero) {
  const std::uint32_t seed = 42;
  const std::uint32_t h = (seed ^ 0x51fu) * 0x9e3779b1u;
  // The mean of two hashes in 0..1 is scaled into 0.2..0.5; hashes of 0.25 and 0.75, for instance,
  // would give 0.35.
  const double expected = 0.2 + 0.3 * (hash(h ^ 0x9c5cd5d7u) + hash(h ^ 0xb2b33d88u)) / 2.0;
  EXPECT_DOUBLE_EQ(wave_strength_noise(seed, 0.0), expected);
}

TEST(WaterWaves, LakeHeightsGrowWithTheFetchAndStopAtThreeTenths) {
  struct Case {
    const char* name;
    std::vector<boating::Xz> outline;
    double strength;
    double height;
  };
  const Case cases[] = {
      {"500 m along the waves at strength 0.5", {{0, 0}, {500, 0}, {250, 40}}, 0.5, 0.21},
      {"a single point has fetch 1", {{3, 3}}, 0.5, 0.07},
      {"no points", {}, 1.0, 0.12},
      {"a long lake in a storm is capped", {{0, 0}, {3000, 0}}, 0.9, 0.3},
      {"across the waves only the width counts", {{0, 0}, {0, 500}}, 0.5, 0.07},
  };
  for (const Case& c : cases) {
    const auto body = boating::WaterBody::from_outline(c.outline, 0.0);
    EXPECT_NEAR(lake_wave_height(body, {1.0, 0.0}, c.strength), c.height, 1e-12) << c.name;
  }
}

TEST(WaterWaves, HeightsAreRebuiltOnlyWhenDirectionOrStrengthChange) {
  boating::WaterWaves waves;
  waves.bodies.push_back(boating::WaterBody::from_outline({{0, 0}, {500, 0}}, 1.0));
  refresh_waves(waves, 9, 0.0, 300);
  ASSERT_EQ(waves.heights.size(), 1u);
  EXPECT_EQ(waves.stamp, 300.0 * (1.0 / 30.0));
  waves.heights[0] = -1.0;  // a marker: an unchanged wind must leave it alone
  refresh_waves(waves, 9, 0.0, 300);
  EXPECT_EQ(waves.heights[0], -1.0);
  // Only the wind differs from the call before, so the marker must give way to a computed height.
  refresh_waves(waves, 9, 1.0, 300);
  EXPECT_GT(waves.heights[0], 0.0);
}

}  // namespace
}  // namespace ov_sim::systems::weather
