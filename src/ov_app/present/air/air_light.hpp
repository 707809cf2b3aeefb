// This file defines how the atmosphere of the frame reaches the renderer's frame input: `air_light` copies
// the play world's `Air` (the sky computation's record, made by the air system) into the frame's atmosphere
// rows and its light. The frame sync's view step calls it every frame; the test scenes that light a frame
// from an atmosphere of their own call it too. The rest of the view (camera, size, exposure) is the frame
// sync's, in `game/sync_view.hpp`.
#pragma once

#include "ov_app/present/air/air.hpp"
#include "ov_render/face/renderer.hpp"

namespace ov_app::air {

// The frame's light and atmosphere rows from the atmosphere record: the rows copied whole (but the trail
// window, the trails' own), the key light, fills, fog and the lighting block with the sun-shadow strength
// and the penumbra from its tail.
void air_light(ov_render::FrameInput& input, const Air& air);

}  // namespace ov_app::air
