// This file defines the sample meadow scene for picture tests and `tools/render_shots` ("meadow"): the
// ground cover of the sample world's typical chunk at (0, 0) as the game shows it. The chunk's cover is grown
// by the cover presenter's job at near detail over the sample regions file, its kinds' models parsed from the
// sample cover models (`sample_cover.hpp`) with their pictures, and both handed to the cover pass by the
// frame sync's cover step (`cover::sync_cover`) over the chunk's ground, then one whole frame is drawn by day
// from above the chunk's east meadow, looking west across it towards the houses' block (whose walls are left
// out).
//
//   auto r = ov_render::testing::offscreen_renderer(128, 128);
//   ov_app::testing::draw_sample_meadow(*r);
//   // r->hdr_scene holds the picture
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <cstddef>

namespace ov_app::testing {

// What the scene handed over: the cover plants grown for the chunk and the instances the pass holds.
struct MeadowCounts {
  std::size_t grown = 0;
  std::size_t drawn = 0;  // the instances of the chunk's runs in the cover pass
};

// Draws the scene into `renderer` (its world passes installed when they are not: the terrain and the cover)
// and gives the frame input it was drawn with.
ov_render::FrameInput draw_sample_meadow(ov_render::Renderer& renderer, MeadowCounts* counts = nullptr);

}  // namespace ov_app::testing
