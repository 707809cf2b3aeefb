// This file defines `hand_light_block`, the frame sync's copy of the lamp selection's block into the frame's
// light. The light set itself, its lamps and their selection are the lights presenter's (present/lights/).
#pragma once

#include "ov_app/present/lights/light_set.hpp"
#include "ov_render/face/renderer.hpp"

#include <cstdint>

namespace ov_app::game {

// Copies `block` whole into the frame's light: the eight lamps and their colours, the window values
// (`night`, `gloom`, `hour`, `lamp_level`) and the two window shares (`off_factor`, `gloom_gain`).
void hand_light_block(const lights::LightBlock& block, ov_render::FrameLight& light);

}  // namespace ov_app::game
