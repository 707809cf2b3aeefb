// This file defines `ov_sim::boating::WaterWaves`, the simulation's picture of the waves on open water: the
// bodies of standing water of the realm, the wave height on each, and the wind that drives them. The builder
// inserts it calm and without water; the realm's installation fills in the bodies; the water-wave system
// refreshes the wind and the heights every tick; boats, bodies in water and the view read it. It also defines
// `Boats`, the realm's boats, laid out by the realm's installation, and `Aboard`, the boat a player is in.
#pragma once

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

// How a boat moves; all 0 when the realm is installed, then the boat systems' own.
struct BoatMotion {
  double speed = 0.0;    // metres a second along the heading
  double turn = 0.0;     // radians a second
  double drift_x = 0.0;  // sideways push of wind and waves, metres a second
  double drift_z = 0.0;
  friend bool operator==(const BoatMotion&, const BoatMotion&) = default;
};

// One boat of the realm.
struct Boat {
  double x = 0.0;  // position, world metres
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;  // radians; atan2(−dx, −dz) of the direction it faces
  BoatMotion motion{};
  double hull = 2.4;        // hull length, metres
  Xz home{};                // where it was laid out, and where it drifts back to
  std::uint32_t index = 0;  // its landing's index in the realm
  std::uint8_t rower = 0;   // kept by the boat systems; 0 when laid out
  friend bool operator==(const Boat&, const Boat&) = default;
};

// The realm's boats, in the realm's order of landings.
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
