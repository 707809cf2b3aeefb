// This file defines the played weather: `PlayedWeather`, the weather as the game step last played it, and
// `play_weather`, which each frame glides the played values towards the simulation's weather with a time
// constant of 3 s, builds up the ground's wetness under rain and dries it when the rain stops, and publishes
// the result as `ov_world::sky::Weather` (replaced only when it differs). Behind the menus a calm weather is
// shown and the played weather is absent.
#pragma once

#include "ov_ecs/world.hpp"

#include <array>

namespace ov_app::weather {

// Resource of the play world.
struct PlayedWeather {
  bool present = false;
  double time = 0.0;                  // simulation seconds of the last update
  std::array<float, 4> values{};      // cloud, rain, wind, mist, as the simulation orders them
  float wetness = 0.0f;               // 0..1
  friend bool operator==(const PlayedWeather&, const PlayedWeather&) = default;
};

// How fast the ground wets under rain `r` (per second), and dries without it.
double wetting_rate(double r);

// One frame: `dt` seconds. Reads the simulation host's weather, clock and timeline.
void play_weather(ov_ecs::World& play_world, double dt);

}  // namespace ov_app::weather
