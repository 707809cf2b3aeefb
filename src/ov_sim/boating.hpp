// This file defines `ov_sim::boating::WaterWaves`, the simulation's picture of the waves on open water: the
// bodies of standing water of the realm, the wave height on each, and the wind that drives them. The builder
// inserts it calm and without water; the realm's installation fills in the bodies; the water-wave system
// refreshes the wind and the heights every tick; boats, bodies in water and the view read it.
#pragma once

#include <array>
#include <vector>

namespace ov_sim::boating {

// A horizontal point or vector in world metres: x, then z.
using Xz = std::array<double, 2>;

// One body of standing water.
struct WaterBody {
  std::vector<Xz> outline;  // the outline in world metres
  Xz min{};                 // the smallest x and the smallest z of the outline
  Xz max{};                 // the largest x and the largest z of the outline
  double level = 0.0;       // height of the surface, metres

  // A body from its outline and surface height, with its bounds taken from the outline's points. An empty
  // outline gives min (+inf, +inf) and max (−inf, −inf), bounds that enclose no point.
  static WaterBody from_outline(std::vector<Xz> outline, double level);

  friend bool operator==(const WaterBody&, const WaterBody&) = default;
};

// The waves on the world's water. The wave-height code of the world layers calls `bodies` its lakes,
// `strength` its wind and `stamp` its time. Once the realm is installed `heights` has one entry per body; `direction`
// always has length 1 and is (1, 0) whenever there is no wind to take a direction from.
struct WaterWaves {
  std::vector<WaterBody> bodies;  // in the realm's order
  std::vector<double> heights;    // wave height on each body, metres, never above 0.3
  Xz direction{1.0, 0.0};         // unit vector of the wind over the water
  double strength = 0.0;          // strength of the wind, 0 to 1
  double stamp = 0.0;             // simulation time (ticks / 30) of the last refresh, seconds

  friend bool operator==(const WaterWaves&, const WaterWaves&) = default;
};

}  // namespace ov_sim::boating
