// This file defines the solid probes: `solid_top_near`, the highest solid surface a body standing at a height
// may step onto at a point, and `solid_hit_near`, whether a body of a radius at a height runs into a solid.
// They belong to the law and guards, but body movement, climbing, the jump and the people call them as much,
// so they sit below every system; both reuse the caller's scratch list.
//
// The world's solids are the chunks' colliders (`ground::Solid`). Their fields against the probes' words: a
// solid's owner is the collider's `link` (for a door, the door's id as `OpenDoors` holds it, so the open doors
// are the owners a walker passes over); its base is `base` and its height `top − base` (not finite for a
// collider without a top); an upright solid, tested by its height band alone, has base kind 1; a solid whose
// top nobody stands on has climb surface 2. Colliders carry no ramp or ridge, so every surface is flat (no
// drop).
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

// Whether the solid hangs clear of the ground and only blocks feet within a band of heights.
bool is_upright(const ground::Solid& solid);
// Whether the solid's top can be neither stood on nor climbed.
bool top_ignored(const ground::Solid& solid);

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
