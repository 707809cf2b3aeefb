// This file defines the helpers that turn a wished horizontal step into an allowed one: `resolve_solids`
// pushes a body out of the solids it overlaps, `move_is_free` probes a step turned by an angle (the body
// movement searches angles with it to slide along what blocks it) and `keep_in_bounds` keeps a body inside
// the playable rectangle. They change only the body they are given. The solid probes the movement, the
// climbing and the people share (`solid_top_near`, `solid_hit_near`) are in `rules/solid_probes.hpp`.
//
// Solids are the chunks' colliders (`ground::Solid`). Their fields against the movement's words: a door is a
// collider with a `link` (the door's id, as `OpenDoors` holds it); the height is `top - base` (not finite for
// a collider without a top); a raised solid (one that blocks feet only within a band) has base kind 1; a top
// that cannot be stood on has climb surface 2. Colliders carry no sloped tops, so every top is flat.
#pragma once

#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/tuning.hpp"

#include <optional>
#include <vector>

namespace ov_sim::systems::collision {

// The offset of a solid's sloped top at a point. Colliders have flat tops: it is 0 everywhere.
inline constexpr double kSlopeOffset = 0.0;

// Whether `solid` hangs clear of the ground and only blocks feet within a band of heights.
bool is_raised(const ground::Solid& solid);
// Whether the solid's top can be neither stood on nor climbed.
bool is_unstandable(const ground::Solid& solid);

// The mode of `resolve_solids`: the first pass reports a large push, the second settles what is left.
enum class SolidsMode : std::uint8_t { First, Second };

// What `resolve_solids` reads besides the body.
struct SolidsContext {
  const ground::WorldAccess& world;
  const ground::OpenDoors& open_doors;
  const Tuning& tuning;
  SolidsMode mode = SolidsMode::First;
  double aim_x = 0.0;  // where the horizontal step put the body
  double aim_z = 0.0;
};

// What a body stands on and carries into `resolve_solids`.
struct SolidsBody {
  double y0 = 0.0;        // feet height before the step
  double height = 0.0;    // standing height
  double above = 0.0;     // feet over the support at the start
  bool on_solid = false;  // a kind-0 body standing more than 0.05 m above its support
  bool is_horse = false;
};

// Pushes the body's circle out of each solid of `solids` that it overlaps and counts for it, twice over the
// list, removing the part of the velocity that points into each. Returns true only in the first mode, when a
// push has carried the body 0.4 m or more from the aimed position (the caller then starts over wider).
bool resolve_solids(const SolidsContext& context, components::Body& body, const std::vector<ground::Solid>& solids,
                    const SolidsBody& info);

// A step probe around a start point: the wished step, the body and the lowest floor around the start.
struct StepProbe {
  const ground::WorldAccess& world;
  const Tuning& tuning;
  double dx = 0.0;  // wished step, m
  double dz = 0.0;
  double beyond = 0.0;  // 2.5 × the body's radius: how far past the step the probe looks
  double x0 = 0.0;
  double z0 = 0.0;
  double y0 = 0.0;
  double height = 0.0;
  double radius = 0.0;
  bool is_horse = false;
  // The ground around the start as plain, when the world vouches for it (see `step_probe_patch`); the
  // probes then read it rather than asking the world point by point.
  std::optional<ground::PlainPatch> plain;
  // `lowest_floor_around` the start, found the first time a probe needs it.
  mutable std::optional<double> lowest_floor;
};

// The plain patch around the start of `probe` that holds every point its probes read at any angle, none
// when the world gives none.
std::optional<ground::PlainPatch> step_probe_patch(const StepProbe& probe);

// The lowest floor at (x0, z0) and one metre along each axis from it, for feet at y0; NaN samples are
// passed over.
double lowest_floor_around(const ground::WorldAccess& world, double x0, double z0, double y0);

// Whether the wished step, turned by `angle` radians and shortened by its cosine, is free of rises, low
// roofs and stair edges the body cannot take, at the step and up to `beyond` past it.
bool move_is_free(const StepProbe& probe, double angle);

// Clamps the body into the playable rectangle less its radius, stopping its velocity on a clamped axis.
// Without a rectangle nothing changes.
void keep_in_bounds(const ground::WorldAccess& world, components::Body& body);

// Whether a step from (x0, z0) to (x1, z1) at height y crosses the side of a span deck the body stands on
// (or, for a horse, lands in the middle of one above its feet less 3 m, or in the 0.4 m beside it), as the
// world access's `bridge_blocks` answers it with its under-check set for a horse.
bool ramp_edge_blocks(const ground::WorldAccess& world, double x0, double z0, double x1, double z1, double y,
                      bool is_horse);

}  // namespace ov_sim::systems::collision
