// This file defines `lights_setup`, the rebuild of the light set's lamp list and lamp index after a change
// of the file's lamps or the fire lamps.
#pragma once

#include "ov_app/lights.hpp"

#include <cstdint>

namespace ov_app::game {

// Rebuilds `lamps` (the file's lamps, then the fire lamps when set) and `lamp_cells` (each lamp's index under
// the chunk holding its x and z) keeping their storage; returns the number of lamps indexed.
std::uint32_t lights_setup(lights::LightSet& set);

}  // namespace ov_app::game
