// This file defines the loading screen over a game being entered: while the play flow loads a game and the
// loading view is shown, the frame sync's last step lays the title banner over the whole picture, with the
// loading stage's text and, while the stages are tracked, their progress bar.
//
// The banner's pixels per layout unit are the screen transitions' without the growth (`transition_scale`):
// k' × max(interface size × a, 0.25) with k' = target width / window width and a = s^0.75 for
// s = min(window width / 1280, window height / 720) above 1; its layout size is the target over that.
#pragma once

#include "ov_app/ui/draw_banner.hpp"
#include "ov_render/face/overlay.hpp"

#include <cstdint>
#include <utility>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::game {

// Whether the banner shows this frame: a game is loading and its loading view is shown, and no view is staged
// over it.
bool loading_banner_shown(const GameState& game);

// Appends the banner to `list` for a target of `target` pixels when it shows; true when it drew. With a
// `memo` (the frame sync keeps one in the play world) an unchanged banner is copied from the last frame's.
bool draw_loading_banner(const GameState& game, std::pair<std::uint32_t, std::uint32_t> target,
                         ov_render::overlay::QuadList& list, ui::draw::BannerMemo* memo = nullptr);

}  // namespace ov_app::game
