// This file defines the graphics settings' share of the frame sync: `sync_graphics` takes the start-up read
// of graphics.txt once it has answered and publishes the current knobs to the play world whenever they
// differ from the published ones; `note_device_lost` records a lost device in the file at once, so that the
// next start steps the preset down. The adapter check and the probe run from the frame sync; while a probe
// runs, the knobs of the preset it tries stay in the play world.
#pragma once

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/sync_knobs.hpp"

namespace ov_app::game {

// Once per frame: the file's read (its rules, the step-down after a loss with its notice and rewrite), then
// the knobs published through `apply_quality` when they changed. Nothing is published before the play
// world holds its knobs.
void sync_graphics(GameState& game);

// The automatic upscaler choice, made once and written to graphics.txt: when the player chose none, the file
// was read, an adapter was met, no probe is asked for or running, the renderer's vendor thread was not
// started and it offers some vendor upscaler (`automatic_upscaler`). True when it chose.
bool choose_upscaler(GraphicsSettings& graphics, const VendorUpscalers& offered);

// Marks the device lost in the current settings and writes the file at once.
void note_device_lost(GraphicsSettings& settings);

}  // namespace ov_app::game
