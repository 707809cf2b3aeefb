// This file defines wind gusts: `gusts_at`, the gust state over the world at a time and a reference
// position, as a pure function of the world seed, the world clock and the storminess. Grass, water and
// sound that ask about the same moment get the same gusts, so none of it is stored.
//
// The slow wind drift that moves clouds and haze is another matter (wind_drift.hpp); lightning strikes are
// in lightning.hpp.
#pragma once

#include <array>
#include <cstdint>

namespace ov_world::wind {

// One gust band: a pulse that sweeps over the world along the gust direction at 12 m/s.
struct GustBand {
  float start = 0;     // centre time of the pulse, seconds, relative to `Gusts::base`
  float duration = 0;  // half-width of the pulse, 4 to 7 s
  float strength = 0;  // peak strength, 0.35 to 0.80, raised by storm to at most 1
  friend bool operator==(const GustBand&, const GustBand&) = default;
};

// The gust state at a time and reference position. A consumer evaluates it at a world point (x, z) near the
// reference: local time p = time − (x direction.x + z direction.z) / 12; a band gives strength × (1 − q²)²
// with q = (p − start) / duration while |q| < 1, else 0; the gust is the largest of the five.
struct Gusts {
  std::array<float, 2> direction{};  // unit vector (x, z) the bands move along; turns every 600 s
  double base = 0;                   // 40 k seconds for the current band k; the times here count from it
  float steady = 0;                  // wind level, 0.2 to 0.5, raised by storm to at most 0.9
  float time = 0;                    // the clock minus `base`
  std::array<GustBand, 5> bands{};   // bands k − 2 to k + 2
  friend bool operator==(const Gusts&, const Gusts&) = default;
};

// The gusts for world `seed` at clock `t` (seconds) around reference position (x, z), with weather
// storminess `storm` (0 to 1). The last few answers are kept on each thread and given again for the same question.
Gusts gusts_at(std::uint32_t seed, double t, double x, double z, double storm);

}  // namespace ov_world::wind
