// This file defines `lights_setup`, the rebuild of the light set's flat list and chunk index after a change
// of the loaded or the run-time lights.
#pragma once

#include "ov_app/lights.hpp"

#include <cstdint>

namespace ov_app::game {

// Rebuilds `flat` (the loaded lights, then the run-time ones) and `by_chunk` (each light's number under the
// chunk holding its x and z) keeping their storage; returns the number of lights indexed.
std::uint32_t lights_setup(lights::LightSet& set);

}  // namespace ov_app::game
