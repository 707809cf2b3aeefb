// This file defines the panel host's screenshots for `tools/ui_shot`: "talk", "shop-buy" (haggling under way),
// "shop-sell", "stash", "board", "trader" and "barber", each a panel state filled with the views of a town's
// inn-shop, its watch's board and a travelling trader, run for two frames and drawn at pixel scale 1 over black;
// the items panel ("items", "items-small"), the character sheet as in play ("sheet", its portrait painted) and the
// chat, open with a line being typed ("chat-open") and closed as the feed of its newest lines ("chat-feed").
#pragma once

#include "ov_app/testing/ui_shots.hpp"
#include "ov_app/screens/panels.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_app::testing {

// The screens' names, in `--list` order.
std::vector<std::string_view> panel_shot_names();

// The panel state a screen shows; an unknown name gives the talk.
void sample_panels(ui::screens::panels::PanelState& state, std::string_view name);

// The shot: the quads and the pixels and words the picture must show.
UiShot panel_shot(std::string_view name, std::uint32_t width, std::uint32_t height);

}  // namespace ov_app::testing
