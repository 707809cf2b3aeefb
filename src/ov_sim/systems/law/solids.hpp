// This file defines the solid probes: `solid_top_near`, the highest solid surface a body standing at a height
// may step onto at a point, and `solid_hit_near`, whether a body of a radius at a height runs into a solid.
// Climbing, body movement, the people and the fighters call them; both reuse the caller's scratch list.
//
// The world's solids are the chunks' colliders (`ground::Solid`): a solid's owner is the collider's `link`,
// its base `base` and its height `top − base` (infinite for an unbounded collider). Colliders carry no ramp
// or ridge and no upright or ignored mark: every solid is flat (no drop) and tested by its surface.
#pragma once

#include "ov_sim/ground.hpp"

#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace ov_sim::systems::law {

// What a probe borrows for one call.
struct SolidProbe {
  const ground::WorldAccess& world;
  const std::set<std::uint32_t>& ignore;  // owners whose solids are passed over
  std::vector<ground::Solid>& scratch;    // replaced by every call
};

// The highest solid surface at (x, z) that a body at height y may stand on (at most 0.3 m up) above the
// floor height f; −∞ when there is none.
double solid_top_near(SolidProbe& probe, double x, double z, double y, double f);

// Whether a solid blocks a body of radius r at height y at (x, z).
bool solid_hit_near(SolidProbe& probe, double x, double z, double y, double r);

// The same two tests over a list of solids; `ground` is the ground height at (x, z) for a body at y.
double solid_top_in(std::span<const ground::Solid> solids, const std::set<std::uint32_t>& ignore, double x, double z,
                    double y, double f);
bool solid_hit_in(std::span<const ground::Solid> solids, const std::set<std::uint32_t>& ignore, double x, double z,
                  double y, double r, double ground);

}  // namespace ov_sim::systems::law
