// This file defines `lights_setup`, the rebuild of the light set's lamp list and lamp index after a change
// of the file's lamps or the fire lamps, and `hand_light_block`, the frame sync's copy of the lamp
// selection's block into the frame's light.
#pragma once

#include "ov_app/lights.hpp"
#include "ov_render/core/frame_input.hpp"

#include <cstdint>

namespace ov_app::game {

// Rebuilds `lamps` (the file's lamps, then the fire lamps when set) and `lamp_cells` (each lamp's index under
// the chunk holding its x and z) keeping their storage; returns the number of lamps indexed.
std::uint32_t lights_setup(lights::LightSet& set);

// Copies `block` whole into the frame's light: the eight lamps and their colours, the window values
// (`night`, `gloom`, `hour`, `lamp_level`) and the two window shares (`off_factor`, `gloom_gain`).
void hand_light_block(const lights::LightBlock& block, ov_render::FrameLight& light);

}  // namespace ov_app::game
