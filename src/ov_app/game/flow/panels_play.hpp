// This file defines the panel host's place in the play frame, `panels_frame`: while a panel is open it fills
// the panels' views from the simulation (the shop and the board the player stands at, the bag, the purse and
// the strongbox), runs one frame of the panels over the window and carries the records they hand back to the
// simulation at once (acts through `issue_command`, talk requests through the paused step), their events
// joining the frame's. The frame sync draws the panels' tree over the HUD (`draw_panels`). Main thread only.
#pragma once

#include "ov_devices/input.hpp"
#include "ov_render/face/overlay.hpp"

#include <array>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play::sim_host {
struct SimHost;
}  // namespace ov_app::play::sim_host

namespace ov_app::play::panels_play {

// One frame of the open panels; nothing while none is open, outside play or without input. `pixel_scale` is
// the window pixels per interface unit; `window` the window size in pixels; `use_pressed` the use key pressed
// for the panels this frame (a press that reached a tick is the knight's, not theirs).
void panels_frame(GameState& game, sim_host::SimHost& host, const ov_platform::input::InputFrame* input,
                  std::array<float, 2> window, float pixel_scale, bool use_pressed);

// Draws the open panels' tree laid out by the last `panels_frame` onto `overlay`.
void draw_panels(const GameState& game, ov_render::overlay::QuadList& overlay, float pixel_scale);

}  // namespace ov_app::play::panels_play
