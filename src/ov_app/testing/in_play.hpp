// This file defines how the play flow's tests enter play: the view world built over a data folder and set up, a
// 1280 × 720 window whose input was gathered, no loading curtain and no pages over the game, the pointer
// captured.
//
//   ov_app::testing::enter_play(game, data.path());
#pragma once

#include "ov_app/game/game_state.hpp"

#include <filesystem>

namespace ov_app::testing {

void enter_play(GameState& game, const std::filesystem::path& data);

}  // namespace ov_app::testing
