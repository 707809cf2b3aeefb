// This file defines how the shell draws one frame and keeps its renderer going (`draw_frame`): the lost-device
// check, the draw, the stall check and the recovery (a rebuild on the same or the next adapter, or giving up),
// then, after a good frame, the successful-start mark and the frame statistics. It runs inside the frame, only
// while a renderer exists.
#pragma once

#include "ov_app/shell/app.hpp"

namespace ov_app {

// Reasons for giving up.
inline constexpr std::string_view kNoAdapterAfterLoss = "no GPU adapter is left after the device was lost";
inline constexpr std::string_view kNoAdapterGetsFrames = "no GPU adapter gets frames done";

// One frame's drawing and the renderer's upkeep around it; `dt_s` is the frame's uncapped time step (0 on the
// first frame).
void draw_frame(App& app, double dt_s);

// The frame itself, once the game step has run: the frame sync and the renderer's frame, which until the
// world's presenters exist is the renderer's own cleared frame; its costs go into the game state's report.
void draw_game_frame(GameState& game, ShellRenderer& renderer);

}  // namespace ov_app
