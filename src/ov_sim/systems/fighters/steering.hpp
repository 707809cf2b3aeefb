// This file defines how fighters move while keeping clear of the world's solids. On foot, `steer_body` bends
// a wanted velocity away from solids just ahead and lets the body's velocity change only gradually, and
// `take_ring_place` keeps a guard on a ring around its target. On horseback the rider steers the horse by
// its reins: `steer_horse` picks a heading toward a point from a fan of candidates, `find_way_around` picks
// a way out when the fan is closed, `corner_gait` and `clearance_gait` cap the gait before corners and near
// solids, and `segment_blocked` tells whether a straight line is obstructed.
//
// Headings: a body with heading h faces (−sin h, −cos h); the heading from P that faces Q is
// atan2(P.x − Q.x, P.z − Q.z). Gaits are numbered 1 (walk) to 4 (gallop).
//
// The world's solids are the chunks' colliders, none of which belongs to a simulated body, so there are no
// owned solids to leave out. Every operation fills the one solid list the context lends it, so steering
// allocates nothing once that list has grown.
#pragma once

#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/tuning.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::fighters::steering {

// What the steering reads: the world, a solid list kept by the fighter system, the tuning and the tick.
struct SteerContext {
  const ground::WorldAccess& world;
  std::vector<ground::Solid>& solids;
  const Tuning& tuning;
  std::int64_t tick = 0;
};

// A heading a rider keeps, riding straight, until a tick.
struct HeadingHold {
  double heading = 0.0;
  std::int64_t until = 0;
  friend bool operator==(const HeadingHold&, const HeadingHold&) = default;
};

// What a steered rider asks of its horse, and the rider's own heading (the same as the reins' heading).
struct ReinCommand {
  riding::Reins reins{};
  double rider_heading = 0.0;
  friend bool operator==(const ReinCommand&, const ReinCommand&) = default;
};

// The numbers the steering takes from the tuning table, and the one the table has no place for.
namespace tune {
// Top speed of gait g (1 to 4) before a corner.
inline double gait_speed(const Tuning& t, std::uint8_t g) { return t.gait_speed[static_cast<std::size_t>(g) + 1]; }
// At gaits 3 and 4, solids no higher than this are ridden over.
inline constexpr double kRideOverHeight = 1.6;
}  // namespace tune

// Run speed of a fighter on foot by its resolve (0 guard or watchman, 1, 2).
double run_speed(std::uint8_t resolve);

// Fills `out` with the solids within `radius` of (x, z), leaving out those lower than 0.3 m and, at gait 3
// or more, those no higher than `low_limit`. Returns how many the world reported before the filter.
std::size_t gather_solids(const ground::WorldAccess& world, double low_limit, double x, double z, double radius,
                          std::uint8_t gait, std::vector<ground::Solid>& out);

// Steers a body on foot toward the wanted velocity (vx, vz): bent away from solids up to 2.2 m ahead, and
// reached by at most 16 m/s² on each axis.
void steer_body(const SteerContext& context, components::Body& body, double vx, double vz);

// The fighter taking a ring place around its target: what it needs of the fighter.
struct RingFighter {
  components::Body& body;
  ov_sim::fighting::Foe& foe;
  std::uint8_t mode = 0;
  std::uint8_t resolve = 0;
  double flank = 1.0;
};

// Keeps a guard on a ring around the target at (tx, tz): 1.8 m for a guard standing off beside a player in
// custody, else 4.2 m; puts it at ease (unless it flinches or blocks) and turns it toward the target.
void take_ring_place(const SteerContext& context, const law::Law& law, RingFighter fighter, double tx, double tz,
                     std::uint32_t target);

// Steers a rider on `rider` toward (px, pz) at `gait`, passing solids on the side `side` keeps (flipped when
// the other side is taken; 0 counts as +1). Fills `out` and returns the turn made and the new heading. A
// closed fan sets `hold` through `find_way_around`.
std::pair<double, double> steer_horse(ReinCommand& out, const SteerContext& context, double& side,
                                      std::optional<HeadingHold>& hold, const components::Body& rider, double speed,
                                      double px, double pz, std::uint8_t gait);

// Sets `hold` for 42 ticks to the most open of sixteen headings around `heading`.
void find_way_around(const SteerContext& context, std::optional<HeadingHold>& hold, const components::Body& rider,
                     double heading);

// The gait a rider at (x, z) going `speed` may keep toward the next way point when the way turns after it.
std::uint8_t corner_gait(const Tuning& tuning, double x, double z, double speed, double next_x, double next_z,
                         std::optional<std::pair<double, double>> after);

// The gait a rider may keep with the solids along the way it faces.
std::uint8_t clearance_gait(const SteerContext& context, const components::Body& rider, double speed);

// Whether a solid obstructs the straight line from (ax, az) to (bx, bz).
bool segment_blocked(const SteerContext& context, double ax, double az, double bx, double bz);

}  // namespace ov_sim::systems::fighters::steering
