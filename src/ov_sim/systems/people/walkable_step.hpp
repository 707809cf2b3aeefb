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

}  // namespace ov_sim::systems::people
