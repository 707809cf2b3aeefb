/*
 * Turns the tick count and the world seed into the weather of play and the waves on the lakes.
 * `update_play_weather` stores the weather, and `update_water_waves` takes its wind from there,
 * adds slow noise to get a wave strength, and derives a height for each water body. Time comes
 * from the tick count rather than from a running sum, so rounding errors do not pile up.
 */
#include "ov_sim/systems/weather.hpp"

#include "ov_base/numeric.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ov_sim::systems::weather {

namespace {

// Simulation seconds of a tick count: the count as f64 exactly, then times 1/30 (not divided by 30, which
// rounds differently).
double seconds_of(std::uint64_t ticks) { return static_cast<double>(ticks) * (1.0 / 30.0); }

// The lattice hash of the wave noise, scaled into [0, 1).
double lattice_hash(std::uint32_t v) {
  // The products wrap modulo 2^32 by design. A double holds any 32-bit value exactly, so the
  // largest result stays just below 1; an input of 0 gives 0.
  v ^= v >> 15;
  v *= 0x85ebca6bu;
  v ^= v >> 13;
  v *= 0xc2b2ae35u;
  v ^= v >> 16;
  return static_cast<double>(v) * 0x1p-32;
}

// The wind's direction, normalised; (1, 0) when the noise gives no usable length.
boating::Xz wave_direction(std::uint32_t seed, double seconds) {
  const auto [dx, dz] = ov_rules::weather::wind_direction(seed, seconds);
  const double length = std::sqrt(dx * dx + dz * dz);
  // A NaN length fails this test as well and takes the fallback.
  if (length > 1e-9) return {dx / length, dz / length};
  return {1.0, 0.0};
}

}  // namespace

PlayWeather play_weather_at(ov_rules::weather::WeatherTimeline& timeline, std::uint32_t seed, std::uint64_t ticks) {
  const double t = seconds_of(ticks);
  const ov_rules::weather::WeatherValues values = ov_rules::weather::weather_at(timeline, t);
  PlayWeather out{.clouds = values.cloud, .rain = values.rain, .wind = values.wind, .fog = values.mist};
  const double gust = values.wind * 1.5;
  // Without wind the two components keep their `PlayWeather` defaults. With wind 0.4 the gust is
  // 0.6 times the direction, which is not normalised here.
  if (gust > 0.0) {
    const auto [cx, cz] = ov_rules::weather::wind_direction(seed, t);
    out.wind_x = cx * gust;
    out.wind_z = cz * gust;
  }
  return out;
}

// Blends between random values 240 s apart. At 600 s, u is 2.5, so f and s are both 0.5, halfway
// between cells 2 and 3. Two such blends are averaged and scaled to between 0.2 and 0.5.
double wave_strength_noise(std::uint32_t seed, double seconds) {
  const double u = seconds / 240.0;
  const double cell = std::floor(u);
  const double f = u - cell;
  const double s = (3.0 - 2.0 * f) * f * f;
  // The cell as a wrapped 32-bit lattice coordinate; a cell beyond i64 saturates (NaN gives 0).
  const auto n = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(cell)) *
                                            0x27d4eb2dull);
  const std::uint32_t h = (seed ^ 0x51fu) * 0x9e3779b1u;
  const std::uint32_t a = n ^ h;
  // Adding the multiplier once equals hashing the next cell, so one cell ends on the value the
  // next begins with and the noise does not jump.
  const std::uint32_t b = (n + 0x27d4eb2du) ^ h;
  const auto octave = [&](std::uint32_t salt) {
    const double ha = lattice_hash(a ^ salt);
    return ha + (lattice_hash(b ^ salt) - ha) * s;
  };
  const double p = octave(0x9c5cd5d7u);
  const double q = octave(0xb2b33d88u);
  return 0.2 + 0.3 * (p + (q - p) * 0.5);
}

double wave_strength(double wind, double noise) {
  // Wind 1 with noise 0.4 gives 0.75; wind 2 with noise 0.5 would give 1.2 and stops at 0.9.
  const double k = wind > 0.0 ? ov_base::min_num(0.35 * wind + noise, 0.9) : noise;
  return ov_base::clamp(k, 0.0, 1.0);
}

double lake_wave_height(const boating::WaterBody& body, boating::Xz direction, double strength) {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  for (const boating::Xz& p : body.outline) {
    const double along = p[0] * direction[0] + p[1] * direction[1];
    if (std::isnan(along)) continue;
    low = ov_base::min_num(low, along);
    high = ov_base::max_num(high, along);
  }
  // A lake 500 long along the waves gives 3, and at strength 0.5 a height of 3 * 0.07 = 0.21. An
  // empty outline leaves `low` above `high` and counts as 1.
  const double fetch = low < high ? (high - low) / 250.0 + 1.0 : 1.0;
  return ov_base::min_num(fetch * (0.1 * strength + 0.02), 0.3);
}

void refresh_waves(boating::WaterWaves& waves, std::uint32_t seed, double wind, std::uint64_t ticks) {
  const double t = seconds_of(ticks);
  const boating::Xz direction = wave_direction(seed, t);
  const double strength = wave_strength(wind, wave_strength_noise(seed, t));
  // The per-lake projection walks every outline point, so it is redone only when the inputs moved.
  if (direction != waves.direction || strength != waves.strength || waves.heights.size() != waves.bodies.size()) {
    waves.heights.clear();
    waves.heights.reserve(waves.bodies.size());
    for (const boating::WaterBody& body : waves.bodies) {
      waves.heights.push_back(lake_wave_height(body, direction, strength));
    }
  }
  // Stored after the comparison above; set any earlier, they would hide the change. The stamp
  // moves on even when the heights are kept.
  waves.direction = direction;
  waves.strength = strength;
  waves.stamp = t;
}

void update_play_weather(ov_ecs::Res<SimClock> clock, ov_ecs::Res<WorldSeed> seed,
                         ov_ecs::ResMut<ov_rules::weather::WeatherTimeline> timeline,
                         ov_ecs::ResMut<PlayWeather> weather) {
  *weather = play_weather_at(*timeline, seed->value, clock->ticks);
}

void update_water_waves(ov_ecs::Res<SimClock> clock, ov_ecs::Res<WorldSeed> seed, ov_ecs::Res<PlayWeather> weather,
                        ov_ecs::ResMut<boating::WaterWaves> waves) {
  // Should run after `update_play_weather`; otherwise the wind is from the previous update while
  // direction and noise belong to this tick.
  refresh_waves(*waves, seed->value, weather->wind, clock->ticks);
}

}  // namespace ov_sim::systems::weather
