// This file defines `ov_sim::boating::WaterWaves`, the simulation's picture of the waves on open water: the
// bodies of standing water of the realm, the wave height on each, and the wind that drives them. The builder
// inserts it calm and without water; the realm's installation fills in the bodies; the water-wave system
// refreshes the wind and the heights every tick; boats, bodies in water and the view read it. It also defines
// `Boats`, the realm's boats, laid out by the realm's installation, and `Aboard`, the boat a player is in.
#pragma once

#include "ov_world/waves.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_sim::boating {

// A horizontal point or vector in world metres: x, then z.
using Xz = std::array<double, 2>;

// One body of standing water.
struct WaterBody {
  std::vector<Xz> outline{};  // the outline in world metres
  Xz min{};                   // the smallest x and the smallest z of the outline
  Xz max{};                   // the largest x and the largest z of the outline
  double level = 0.0;         // height of the surface, metres

  // A body from its outline and surface height, with its bounds taken from the outline's points. An empty
  // outline gives min (+inf, +inf) and max (−inf, −inf), bounds that enclose no point.
  static WaterBody from_outline(std::vector<Xz> outline, double level);

  friend bool operator==(const WaterBody&, const WaterBody&) = default;
};

// The waves on the world's water. The wave-height code of the world layers calls `bodies` its lakes,
// `strength` its wind and `stamp` its time. Once the realm is installed `heights` has one entry per body; `direction`
// always has length 1 and is (1, 0) whenever there is no wind to take a direction from.
struct WaterWaves {
  std::vector<WaterBody> bodies{};  // in the realm's order
  std::vector<double> heights{};    // wave height on each body, metres, never above 0.3
  Xz direction{1.0, 0.0};           // unit vector of the wind over the water
  double strength = 0.0;            // strength of the wind, 0 to 1
  double stamp = 0.0;               // simulation time (ticks / 30) of the last refresh, seconds

  friend bool operator==(const WaterWaves&, const WaterWaves&) = default;
};

// The wave sampling's picture of `waves`: `lakes` is refilled with the bodies' rectangles and levels, and the
// answer reads it, so it must outlive the answer. Boats and bodies in water sample the same surface.
ov_world::waves::WaveState wave_state(const WaterWaves& waves, std::vector<ov_world::waves::Lake>& lakes);

// One rowing boat of the realm: a record of `Boats`, not an entity. Laid out by the realm's installation from
// the realm's boat spots; moved by the boat systems (`systems::boats`).
struct Boat {
  double x = 0.0;  // centre of the hull, world metres
  double y = 0.0;  // the hull's reference plane; keel 0.2549 below, gunwale 0.6451 above
  double z = 0.0;
  double heading = 0.0;  // radians in (-pi, pi]; faces (-sin, -cos)
  double pitch = 0.0;    // radians, bow up positive, within [-0.3, 0.3]
  double roll = 0.0;     // radians, left side up positive, within [-0.3, 0.3]
  double vx = 0.0;       // m/s
  double vz = 0.0;
  double turn_rate = 0.0;  // rad/s, positive turns left
  double vy = 0.0;
  double pitch_rate = 0.0;
  double roll_rate = 0.0;
  std::array<std::uint32_t, 2> seats{};  // player ids in the rower's seat 0 and the passenger's seat 1; 0 = empty
  double stroke = 0.0;                   // rowing input -1..1, forward positive
  double steer = 0.0;                    // steering input -1..1, right positive
  double phase = 2.4;                    // seconds within the 2.6 s stroke cycle; the oars rest at 2.4
  double mooring_x = 0.0;                // the boat spot it was laid out from
  double mooring_z = 0.0;
  std::uint32_t number = 0;  // its index in `Boats`
  bool oars_idle = false;    // the rower is not at the oars; rowing inputs are ignored
  friend bool operator==(const Boat&, const Boat&) = default;
};

// The realm's boats, in the realm's order of boat spots; a boat's `number` is its index.
struct Boats {
  std::vector<Boat> list{};
  friend bool operator==(const Boats&, const Boats&) = default;
};

// The boat a player is in: the boat's number, whether the player is aboard, and which of the boat's two seats
// it takes (0 or 1; a larger seat can arrive from a replica and counts as not seated).
struct Aboard {
  std::uint32_t boat = 0;
  std::uint8_t aboard = 0;
  std::uint8_t seat = 0;
  friend bool operator==(const Aboard&, const Aboard&) = default;
};

// Whether an `Aboard` seats its body: aboard, in one of the two seats.
constexpr bool seated(const Aboard& aboard) { return aboard.aboard != 0 && aboard.seat <= 1; }

}  // namespace ov_sim::boating
