// This file defines `spots_along`, the lookup of the building schedule (the lit spot) at a world point: the
// interiors' indoor light and the walls' light bytes ask it for the schedule of the building they draw.
#pragma once

#include "ov_app/present/lights/light_set.hpp"

namespace ov_app::interiors {

// The schedule whose footprint (grown by 0.5 m each side) holds (x, z), or whose centre lies within 0.05 m of
// it, among the chunks around the point; of several, the nearest centre, the first met on a tie. None found:
// nullptr. The pointer is the light set's and lives as long as its schedules.
const lights::BuildingLight* spots_along(const lights::LightSet& set, double x, double z);

}  // namespace ov_app::interiors
