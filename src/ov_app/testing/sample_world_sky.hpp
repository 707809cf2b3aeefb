// This file defines the sample world at a time of day, for picture tests and `tools/render_shots`: the sample
// town (`town_scene.hpp`) under the atmosphere the air system computes for the sample world at that time
// (`sample_sky.hpp`'s `sample_air`), handed to the frame as the frame sync hands it (`air::air_light`), with
// the sun's shadows on and the lamps of the town's day (by day) or its dusk (from sunset to sunrise).
//
//   auto r = ov_render::testing::offscreen_renderer(128, 96);
//   ov_app::testing::draw_sample_world(*r, 0.73f);  // the town under the moon; r->hdr_scene holds it
//
// The times are `kSampleSkyTimes`, the scenes "world-0.23" to "world-0.98".
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <string>

namespace ov_app::testing {

// The scene's name in `render_shots` and its golden's file name without ".png": "world-0.23" for 0.23.
std::string sample_world_scene(float time_of_day);

// Builds the sample town in `renderer`, draws two frames of it lit by the sample world's air at
// `time_of_day` and waits for the GPU. Gives the frame's input.
ov_render::FrameInput draw_sample_world(ov_render::Renderer& renderer, float time_of_day);

}  // namespace ov_app::testing
