// This file defines the map screen's screenshots for `tools/ui_shot` and the state they draw: the sample
// world's map pictures (the top tile and the icon sheet in overlay layer 1), a half explored fog in layer 3,
// places found and heard of, postings, a sack, the horse and the player, at a window's size.
#pragma once

#include "ov_app/testing/ui_shots.hpp"
#include "ov_app/ui/screens/map/screen.hpp"

#include <cstdint>

namespace ov_app::testing {

// The map screen state of the shot; `edge` puts the player outside the map area (an arrow at its edge).
ui::screens::map::MapScreen sample_map_screen(bool edge, std::uint32_t width, std::uint32_t height);

// The shot: the layers to write, the quads, and the pixels and words the picture must show.
UiShot map_shot(bool edge, std::uint32_t width, std::uint32_t height);

}  // namespace ov_app::testing
