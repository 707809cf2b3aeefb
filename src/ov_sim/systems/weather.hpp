// This file defines the weather of the moment and the waves it raises: `PlayWeather`, this tick's clouds,
// rain, wind, fog and wind vector, and the two systems that start the `Status` set, `update_play_weather`
// (from the world's weather timeline) and `update_water_waves` (the wave direction, strength and lake heights
// of `boating::WaterWaves`). Both are pure functions of the tick count, the world seed and the timeline, so
// every peer computes the same weather. The timeline itself lives in `ov_rules::weather`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/seed.hpp"

#include <cstdint>

namespace ov_sim::systems::weather {

using combat::status::PlayWeather;

// The weather at tick count `ticks`: the timeline's values, and the slowly turning wind scaled by 1.5 × wind.
// With no wind the vector is exactly (0, 0) and the wind direction is not consulted.
PlayWeather play_weather_at(ov_rules::weather::WeatherTimeline& timeline, std::uint32_t seed, std::uint64_t ticks);

// The value-noise part of the wave strength at time `seconds`: 0.2..0.5, period 240 s, two octaves.
double wave_strength_noise(std::uint32_t seed, double seconds);

// The wave strength for wind `wind` and noise `noise`: the noise alone in calm weather, at most 0.9 in a storm.
double wave_strength(double wind, double noise);

// The wave height on one body of water for direction (dx, dz) and strength k: grows with the body's fetch
// along the direction, never above 0.3 m.
double lake_wave_height(const boating::WaterBody& body, boating::Xz direction, double strength);

// Refreshes `waves` for tick count `ticks`: direction, strength, stamp; the lake heights only when the
// direction or the strength changed (their storage is reused).
void refresh_waves(boating::WaterWaves& waves, std::uint32_t seed, double wind, std::uint64_t ticks);

// Place: set `Status`, first.
void update_play_weather(ov_ecs::Res<SimClock> clock, ov_ecs::Res<WorldSeed> seed,
                         ov_ecs::ResMut<ov_rules::weather::WeatherTimeline> timeline,
                         ov_ecs::ResMut<PlayWeather> weather);

// Place: set `Status`, second, after the weather of play.
void update_water_waves(ov_ecs::Res<SimClock> clock, ov_ecs::Res<WorldSeed> seed, ov_ecs::Res<PlayWeather> weather,
                        ov_ecs::ResMut<boating::WaterWaves> waves);

}  // namespace ov_sim::systems::weather

