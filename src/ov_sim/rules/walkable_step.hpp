// This file defines `walkable_step`, the one rule that says whether a body standing on the ground may take a
// step: everything that moves bodies over terrain (crowds, body movement, separation, beasts) asks it, so a
// step refused to one mover is refused to all. It reads the world only through `ground::WorldAccess`.
#pragma once

#include "ov_sim/ground.hpp"

namespace ov_sim::systems::people {

// Whether a body of `height` and `radius` with its feet at `foot` may step from (from_x, from_z) to
// (to_x, to_z). The ground may rise at most `max_slope` per metre of run plus `allowance`, the body must
// fit under any cave roof at the destination, and near caves eight points around the destination at the
// body's radius must pass the same tests (a point that fails only where the body already is does not
// block). A `radius` of 0 or less skips that circle.
bool walkable_step(const ground::WorldAccess& world, double max_slope, double allowance, double from_x,
                   double from_z, double to_x, double to_z, double foot, double height, double radius);

// The same answer, with a plain patch the caller already holds: when it covers the step (with its probe
// circles and a quarter metre around) the rule reads the patch instead of asking the world for one.
bool walkable_step(const ground::WorldAccess& world, const ground::PlainPatch* plain, double max_slope,
                   double allowance, double from_x, double from_z, double to_x, double to_z, double foot,
                   double height, double radius);

// The same answer asked point by point of the world, never through a plain patch: tests compare the two.
bool walkable_searched(const ground::WorldAccess& world, double max_slope, double allowance, double from_x,
                       double from_z, double to_x, double to_z, double foot, double height, double radius);

// Whether `walkable_step`, handed `plain`, reads that patch for the step (rather than asking the world for
// another): the step's ends are numbers and the patch covers both with their probe circles and the slope's
// spare.
bool plain_holds_step(const ground::PlainPatch& plain, double from_x, double from_z, double to_x, double to_z,
                      double radius);

// Whether `walkable_step`, handed `plain`, allows every step from (from_x, from_z) that the patch holds
// (`plain_holds_step`) without reading anything more: the feet are clear of the patch's caves and its ground
// refuses no step from there (`plain_ground_never_refuses`). A mover that tries many steps from one start
// asks this once and skips the rule for the steps it answers.
bool plain_allows_all_from(const ground::WorldAccess& world, const ground::PlainPatch& plain, double max_slope,
                           double allowance, double from_x, double from_z, double foot, double height);

// How far around the probe points a plain patch must reach for the rule to read it: the slope is sampled
// 0.2 m around a point.
inline constexpr double kPlainSpare = 0.25;

// Whether the ground of a plain patch refuses no step at all: it rises no faster than `max_slope` (sampled
// slopes included) and the terrain under the step's start lies at most `allowance` above the feet
// (`start_rise` is the terrain there less the feet), so no point of the patch rises past the rule. The bounds
// keep the patch's slack.
bool plain_ground_never_refuses(const ground::PlainPatch& plain, double max_slope, double allowance,
                                double start_rise);

}  // namespace ov_sim::systems::people
