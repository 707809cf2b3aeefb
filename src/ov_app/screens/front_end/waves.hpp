// This file defines the front-end screen that opens a new game of attack waves (`waves_screen`): the world's
// name, a difficulty, the waves set-up panel and "Open game". Every change the player makes is applied to the
// options at once; the options are then compared with the four difficulties, and a game whose options match
// none is custom. "Open game" with a name that passes the world-name rule gives `OpenWaves`.
//
//   const GamesResult r = waves_screen(front.waves, tree, input, size);
#pragma once

#include "ov_app/ui/input.hpp"
#include "ov_app/screens/front_end/games.hpp"
#include "ov_app/screens/waves_setup/build.hpp"
#include "ov_app/ui/tree.hpp"

#include <array>
#include <cstdint>

namespace ov_app::ui::screens::front_end {

// The options of a new waves game at difficulty `difficulty` (0 Easy to 3 Brutal): the difficulty's six values
// and the defaults of everything else.
ov_sim::WorldOptions waves_defaults(std::uint8_t difficulty);

// The difficulty whose six values the options hold (Easy first), else custom (4).
ov_sim::Preset waves_preset(const ov_sim::WorldOptions& options);

// Whether a Waves game's options are a difficulty's own set-up, the standard rules the waves board ranks runs
// by: the options "Reset to the difficulty" gives that difficulty, but for those that change no wave's fight
// (where the run ends, what follows a defeat, who may join, pause or kick, and chat). A start at wave 0 is the
// start at wave 1 it plays as; a game of another kind is never standard.
bool standard_waves_options(const ov_sim::WorldOptions& options);

// The set-up panel's tab flags: one byte a tab that differs from the defaults (Waves, Enemies, Loadout, World).
std::uint32_t waves_tab_flags(const waves_setup::NewWavesState& state);

// One frame of the screen.
GamesResult waves_screen(waves_setup::NewWavesState& state, tree::UiTree& tree, const UiInput& input,
                         std::array<float, 2> size);

}  // namespace ov_app::ui::screens::front_end
