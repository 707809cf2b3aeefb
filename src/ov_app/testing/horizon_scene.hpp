// This file defines the sample horizon scene for picture tests and `tools/render_shots` ("horizon"): the
// sample world's far land (`ov_world/sample/far_writers.hpp`: its coarse map, the four fine tiles around the
// world's zero and the two beyond maps) as the game shows it past its streamed chunks. The far map is filled
// from the files as the far loading leaves it, the far meshes presenter (`far::update_far_meshes`) chooses and
// builds the tiles' meshes for a focus at (512, 512) (its jobs run at once on this thread), the frame sync's
// far step (`far::sync_far`) hands them to the far pass, and one whole frame is drawn by day from 40 m over
// the ground at the focus, looking west over the hills to the horizon.
//
//   auto r = ov_render::testing::offscreen_renderer(256, 128);
//   ov_app::testing::draw_sample_horizon(*r);
//   // r->hdr_scene holds the picture
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <cstddef>

namespace ov_app::testing {

// The far meshes the scene drew and the far pass's records.
struct HorizonCounts {
  std::size_t drawn = 0;
  std::size_t tiles = 0;
};

// Draws the scene into `renderer` (its world passes installed when they are not: the terrain and the far
// tiles) and gives the frame input it was drawn with.
ov_render::FrameInput draw_sample_horizon(ov_render::Renderer& renderer, HorizonCounts* counts = nullptr);

}  // namespace ov_app::testing
