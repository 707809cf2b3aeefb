// This file defines how the game step carries out what the play flow's frame asked of the graphics settings
// (`apply_play_result`): a preset chosen on the settings screen, knobs set one by one, a new measuring of the
// presets, the upscaler, the frame generation mode and the dynamic resolution switch, and the write of
// graphics.txt once the flow's settings-file step says the changes stand. The settings in force change here;
// the frame sync publishes their knobs to the play world and hands the renderer its upscaler.
//
//   apply_play_result(game.graphics, play::flow::run(game, dt, input, w, h));
#pragma once

#include "ov_app/frame/graphics.hpp"
#include "ov_app/game/flow/flow.hpp"

namespace ov_app::game {

// Applies the frame's graphics requests to `graphics` (each applied change clears the device-lost mark and
// asks for a write), then writes graphics.txt when the outcome says so.
void apply_play_result(GraphicsSettings& graphics, const play::flow::FrameOutcome& outcome);

}  // namespace ov_app::game
