// This file defines `ground_under`, the ground probe ahead: it looks along a horizontal line from a body for
// the first solid obstacle within reach and tells how far it starts and ends, how high its top is, where a
// climber could stand on it and where one could land beyond it. The climbing (through `climb_target`), the
// law and the fighters use it. It only reads the world.
#pragma once

#include "ov_sim/ground.hpp"
#include "ov_sim/systems/climb/lookups.hpp"

#include <vector>

namespace ov_sim::systems::climb::probe {

// What the probe reads: the world, the open doors and the caller's kept solid list.
struct ProbeContext {
  const ground::WorldAccess& world;
  const ground::OpenDoors& open_doors;
  std::vector<ground::Solid>& solids;
};

// The first obstacle along (dx, dz) from (x, z) with feet at y, for a body of radius r, within `reach`. Solids
// only: the answer's `terrain` is false and `open_ground_check` 0.
ClimbTarget ground_under(const ProbeContext& context, double x, double z, double y, double r, double dx, double dz,
                         double reach);

}  // namespace ov_sim::systems::climb::probe
