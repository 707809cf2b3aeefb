// This file defines `PlayWeather`, the weather as play feels it this tick, recomputed from scratch every
// tick by the weather system (the only writer) and read by burning, the waves, the people, the projectiles
// (rain damps fire bolts, the wind carries arrows) and the beasts. A new world is calm and dry.
#pragma once

namespace ov_sim::systems::combat::status {

struct PlayWeather {
  double clouds = 0.0;  // 0..1
  double rain = 0.0;    // 0..1
  double wind = 0.0;    // 0..1, the storm's strength
  double fog = 0.0;     // 0..1
  double wind_x = 0.0;  // wind vector, length 1.5 × `wind`, m/s-like units of the weather rules
  double wind_z = 0.0;
  friend bool operator==(const PlayWeather&, const PlayWeather&) = default;
};

}  // namespace ov_sim::systems::combat::status
