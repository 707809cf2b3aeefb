// This file defines the map screen's screenshots for `tools/ui_shot` and the state they draw: the map opened
// over the sample world's game (its realm with the block's places, the knight and his horse at his start) with
// the sample block explored but for a corner, its waystone found and its far landmark heard of, two postings of the party and a sack, one frame of the screen run for its
// trees and marks; the sample world's map pictures (the top tile and the icon sheet in overlay layer 1) and
// the fog picture in layer 3, at a window's size.
#pragma once

#include "ov_app/testing/ui_shots.hpp"
#include "ov_app/screens/map/screen.hpp"

#include <cstdint>

namespace ov_app::testing {

// The map screen state of the shot; `edge` puts the player outside the map area (an arrow at its edge).
ui::screens::map::MapScreen sample_map_screen(bool edge, std::uint32_t width, std::uint32_t height);

// The shot: the layers to write, the quads, and the pixels and words the picture must show.
UiShot map_shot(bool edge, std::uint32_t width, std::uint32_t height);

}  // namespace ov_app::testing
