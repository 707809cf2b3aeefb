// This file defines the HUD's fixtures: a `HudState` and a `HudFrame` filled the way a moment of play fills
// them, for the shots of `tools/ui_shot` and the HUD's benchmark.
//
//   "hud"     every piece the HUD draws in a normal frame: bars with a heal number, the action bar with a
//             spell, purse and quick item, a skill row, a party row, the camps line, the region banner,
//             a headline, two feed lines, an action prompt and the info lines
//   "fallen"  the fallen screen with the pack left behind and the wake button
//   "law"     the law display: watched, standing and prices, two wanted towns, a hunt while fighting, "Seen!"
//             and a watchman's choice dialog
//   "cell"    asleep in a gaol cell: the darkened screen and the sleeping notice
//   "hud-touch"  the "hud" pieces laid out for touch, with the buttons of the touch layout and a held stick
//   "hud-small"  the "hud" pieces, for a small window (800 × 450)
//   "wheel"   the emote wheel open on a mounted knight with "Cheer" chosen, keys shown
//   "message" the showcase's message mode: the damage vignette and "Press F to stop" only
//   "full"    the benchmark's HUD: "hud" with 8 plates, 16 tags, 8 slots, 4 skill rows, 8 party rows, a waves
//             run with its outcome, the law's dialog and the call wheel
#pragma once

#include "ov_app/hud/frame.hpp"
#include "ov_app/hud/hud_state.hpp"

#include <array>
#include <string_view>

namespace ov_app::testing {

// Fills `hud` and `frame` for the fixture `name` (one of the above; anything else leaves them empty) on a
// screen of `screen` units (the touch layout's size).
void hud_fixture(std::string_view name, play::hud::HudState& hud, play::hud::HudFrame& frame,
                 std::array<float, 2> screen = {1280.0f, 720.0f});

}  // namespace ov_app::testing
