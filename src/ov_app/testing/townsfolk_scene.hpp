// This file defines the sample town's townsfolk scene for picture tests and `tools/render_shots` ("townsfolk"):
// the sample town's game (`sample_town_game`) a second into play, seen from the knight's eyes at his start,
// looking over the houses' row where most of the town is at home, with the ground of the twelve chunks about it
// from the game's own world and the persons the frame sync's figure step hands to the renderer, drawn by whole
// frames. What it shows is where the simulation puts the persons: each must stand, sit or lie on the ground
// or a floor of the world, in sight.
//
//   auto r = ov_render::testing::offscreen_renderer(256, 192);
//   ov_app::testing::draw_sample_townsfolk(*r, true);
//   // r->hdr_scene holds the picture
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace ov_app::testing {

// What the scene drew: the frame's input, where the simulation put each person (world metres, the height it
// is shown at) and how many persons the figure step pushed to the renderer.
struct TownsfolkShot {
  ov_render::FrameInput input;
  std::vector<std::array<double, 3>> persons;
  std::size_t pushed = 0;
};

// Builds the scene in `renderer` (the terrain pass installed when no world passes are, its chunks replaced)
// and draws two frames, with the townsfolk or (`folk` false) the same frames without them. With `houses`
// the walls pass draws the houses the twelve chunks hold too (the sample kit loaded, each chunk's walls
// built by the walls job), so that a person at home shows only where the walls let it be seen. Waits for
// the GPU.
TownsfolkShot draw_sample_townsfolk(ov_render::Renderer& renderer, bool folk, bool houses = false);

}  // namespace ov_app::testing
