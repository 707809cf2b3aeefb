// This file defines the play frame's HUD stages, run by the play flow once a frame after the ticks: the panels
// from the frame's events and the panel rules (their own stage, before the rumble); then the online glue (the link and vote lines, the local clock and,
// in an online game, the everyone-has-fallen rule, which sets the party's state the fallen overlay reads and
// ends the game 8 s after the last party-down event); then, on frames with a player view, the hurt feedback,
// the feed's upkeep with the frame's notices, the fallen overlay and screen texts, the travel caption, the
// danger words and the waystone hint, the experience bars, the party's rows and the status values.
// Everything lands in `PlayState::hud`, which the HUD draws from.
#pragma once

#include "ov_app/play/notices.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_devices/input.hpp"

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play::notices_frame {

// What the stages take of the frame.
struct HudFrame {
  double dt = 0.0;
  ov_platform::input::InputDevice device = ov_platform::input::InputDevice::KeyboardMouse;
  bool ticked = false;  // the simulation advanced this frame
  bool ready = false;   // the game step's readiness: an ending caption may count down
};

// The panels from the frame's events and the panel rules: the talk's contents, the board the player reads and
// the travelling trader's panel closed when the player leaves him. Runs right after the ticks, on frames that
// ticked or have events.
void panels_stage(GameState& game, const sim_host::SimHost& host, bool ticked);

// Runs the HUD stages over `host` for one frame.
void hud_frame(GameState& game, sim_host::SimHost& host, const HudFrame& frame);

}  // namespace ov_app::play::notices_frame
