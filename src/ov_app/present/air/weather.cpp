/*
 * Turns the simulation's weather into the sky weather that is drawn, once per frame. The four
 * values in PlayedWeather glide by frame time, while wetness is integrated over simulation time,
 * so the two can advance at different speeds. Wetness carries on from the last frame when the
 * clock moved little, and is otherwise replayed from the timeline. Both paths use the same wetting
 * rate, and both the menu and play branches end in one publish step.
 */
#include "ov_app/present/air/weather.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::weather {
namespace {

constexpr double kGapLimit = 20.0;       // seconds of simulation time between frames that still integrate
constexpr double kLookBack = 1800.0;     // how far back a rebuilt wetness starts
constexpr double kCatchUpStep = 10.0;    // the rebuild's longest step, sampled at its middle
constexpr double kBlendSeconds = 3.0;
constexpr ov_world::sky::Weather kCalm{0.0f, 0.0f, 0.0f, 0.4f, 0.0f};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The wetness the last half hour of the timeline leaves at `now`.
double rebuilt_wetness(ov_rules::weather::WeatherTimeline timeline, double now) {
  // Ground is assumed dry at the start of the window; without rain even soaked ground dries within
  // 1500 s, less than the look-back.
  double wetness = 0.0;
  for (double t = std::max(now - kLookBack, 0.0); t < now;) {
    const double step = std::min(now - t, kCatchUpStep);
    const double rain = ov_rules::weather::weather_at(timeline, t + step * 0.5).rain;
    // Clamped at every step, so rain on soaked ground stores no surplus to delay later drying.
    wetness = clamp01(wetness + step * wetting_rate(rain));
    t += step;
  }
  return wetness;
}

void publish(ov_ecs::World& world, const ov_world::sky::Weather& weather) {
  const auto& now = world.resource<ov_world::sky::Weather>();
  const std::array<float, 5> a{now.clouds, now.rain, now.storm, now.mist, now.wetness};
  const std::array<float, 5> b{weather.clouds, weather.rain, weather.storm, weather.mist, weather.wetness};
  // Compared value by value, so that a NaN counts as a change.
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!(a[k] == b[k])) {
      world.insert_resource(weather);
      return;
    }
  }
}

}  // namespace

// Drying fades out smoothly between rain 0.02 and 0.15. Wetting and drying balance near 0.09;
// lighter rain still dries the ground overall.
double wetting_rate(double r) {
  const double x = clamp01((r - 0.02) / 0.13);
  const double s = x * x * (3.0 - 2.0 * x);
  return r / 300.0 - (1.0 - s) / 1500.0;
}

void play_weather(ov_ecs::World& world, double dt) {
  PlayedWeather& played = world.resource_mut<PlayedWeather>();
  if (world.resource<ov_world::MenusOnly>().value) {
    // Makes the next frame of play start from the target and rebuild the wetness, ignoring the
    // stale values.
    played.present = false;
    publish(world, kCalm);
    return;
  }
  const bool snap = world.resource<air::AirSnap>().on != 0;
  const ov_ecs::World& sim = world.resource<play::sim_host::SimHost>().sim.world;
  const double now = static_cast<double>(sim.resource<ov_sim::SimClock>().ticks) * ov_sim::kTickSeconds;
  const auto& w = sim.resource<ov_sim::systems::combat::status::PlayWeather>();
  const std::array<float, 4> target{static_cast<float>(w.clouds), static_cast<float>(w.rain),
                                    static_cast<float>(w.wind), static_cast<float>(w.fog)};
  double wetness = 0.0;
  if (played.present && std::fabs(now - played.time) <= kGapLimit) {
    // A clock that stepped back slightly counts as no time passed.
    wetness = clamp01(played.wetness + std::max(now - played.time, 0.0) * wetting_rate(w.rain));
  } else {
    wetness = rebuilt_wetness(sim.resource<ov_rules::weather::WeatherTimeline>(), now);
  }
  // Independent of frame rate: dt 0.1 closes about 3.3% of the remaining distance, dt 0 none.
  const float k = snap || !played.present ? 1.0f : static_cast<float>(1.0 - ov_base::exp(-dt / kBlendSeconds));
  const std::array<float, 4> start = played.present ? played.values : target;
  for (std::size_t i = 0; i < 4; ++i) played.values[i] = start[i] + (target[i] - start[i]) * k;
  played.present = true;
  played.time = now;
  played.wetness = static_cast<float>(wetness);
  // The simulation's wind is published as the sky's storm value.
  publish(world, {played.values[0], played.values[1], played.values[2], played.values[3], played.wetness});
}

}  // namespace ov_app::weather
