// This file defines `PlayWeather`, the weather as play feels it this tick: the four weather amounts and the
// wind. The weather system writes it every tick; the projectiles read the rain (which damps fire bolts) and
// the wind (which carries arrows). A new world is calm and dry.
#pragma once

namespace ov_sim::systems::combat::status {

struct PlayWeather {
  double cloud = 0.0;  // 0 to 1
  double rain = 0.0;   // 0 to 1, capped at 1: the precipitation strength
  double storm = 0.0;
  double fog = 0.0;
  double wind_x = 0.0;  // metres a second a second, as the projectiles add it
  double wind_z = 0.0;
  friend bool operator==(const PlayWeather&, const PlayWeather&) = default;
};

}  // namespace ov_sim::systems::combat::status
