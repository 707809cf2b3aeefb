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
#pragma once

#include "ov_app/play/hud/frame.hpp"
#include "ov_app/play/hud/hud_state.hpp"

#include <string_view>

namespace ov_app::testing {

// Fills `hud` and `frame` for the fixture `name` (one of the above; anything else leaves them empty).
void hud_fixture(std::string_view name, play::hud::HudState& hud, play::hud::HudFrame& frame);

}  // namespace ov_app::testing
