// This file defines `wave_at`, the height of the wind waves on open water at a world point, as the simulation
// sees it (boats and floating bodies rise and fall with it). The water shader draws the same four wave
// trains. The inputs are plain values: the simulation's water-waves resource supplies them each tick.
#pragma once

#include <array>
#include <span>

namespace ov_world::waves {

// A body of standing water with a wave height of its own: its bounding rectangle (inclusive) and its level.
struct Lake {
  double min_x = 0;  // world metres
  double min_z = 0;
  double max_x = 0;
  double max_z = 0;
  double level = 0;  // water surface height, metres
};

// What the waves depend on at one moment.
struct WaveState {
  std::span<const Lake> lakes{};           // in order; the first that matches a point decides its amplitude
  std::span<const double> lake_heights{};  // wave amplitude of each lake, metres; at least as long as `lakes`
  std::array<double, 2> direction{1, 0};   // x and z the waves run along, any length; (0, 0) counts as (1, 0)
  double wind = 0;                         // wind strength; sets the amplitude outside the lakes
  double time = 0;                         // seconds of wave time
};

// One of the four wave trains for a wind direction: its unit direction, wave number (per metre), angular speed
// (per second) and share of the amplitude. Its phase at world (x, z) and time t is k (dx x + dz z) − w t.
struct WaveRun {
  double dx = 1, dz = 0;
  double k = 0, w = 0;
  double share = 0;
};
// The trains of `direction` ((0, 0) counts as (1, 0)), as `wave_at` sums them and the water shader draws them.
std::array<WaveRun, 4> wave_runs(std::array<double, 2> direction);

// The amplitude outside every lake for a wind strength.
double open_water_amplitude(double wind);

// The vertical displacement of the water surface, metres, at world (x, z) in water whose surface stands at
// `water_level` over ground `depth` metres below it. Shallow water fades the waves out (none at 0.4 m).
double wave_at(const WaveState& state, double x, double z, double water_level, double depth);

}  // namespace ov_world::waves
