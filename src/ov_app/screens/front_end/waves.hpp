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
#include "ov_sim/presets.hpp"

#include <array>
#include <cstdint>

namespace ov_app::ui::screens::front_end {

// A new waves game's options at a difficulty, the difficulty its options hold and whether they are its
// standard rules, which the stand-in's game host checks a finished run by too.
using ov_sim::presets::standard_waves_options;
using ov_sim::presets::waves_defaults;
using ov_sim::presets::waves_preset;

// The set-up panel's tab flags: one byte a tab that differs from the defaults (Waves, Enemies, Loadout, World).
std::uint32_t waves_tab_flags(const waves_setup::NewWavesState& state);

// One frame of the screen.
GamesResult waves_screen(waves_setup::NewWavesState& state, tree::UiTree& tree, const UiInput& input,
                         std::array<float, 2> size);

}  // namespace ov_app::ui::screens::front_end
