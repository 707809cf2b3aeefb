// This file defines the sample world's sky at a time of day, for picture tests and `tools/render_shots`:
// the air system run once at the sample world's regions (a focus 12 m above its ground near the world's
// zero, a fair sky of scattered clouds), its atmosphere handed to the frame by the frame sync's own
// `air_light`, and the sky pass alone drawn over a cleared "hdr scene", facing the key light's bearing a
// little above the horizon.
//
//   auto r = ov_render::testing::offscreen_renderer(96, 64);
//   const SampleSky sky = ov_app::testing::draw_sample_sky(*r, 0.23f);  // the sun at its highest
//
// The times of the shots are `kSampleSkyTimes`: the sun highest, the sun setting, the moon highest and the
// sun rising.
#pragma once

#include "ov_render/face/sky.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <string>

namespace ov_app::testing {

inline constexpr std::array<float, 4> kSampleSkyTimes{0.23f, 0.47f, 0.73f, 0.98f};

// The scene's name in `render_shots` and its golden's file name without ".png": "air-0.23" for 0.23.
std::string sample_sky_scene(float time_of_day);

// What the scene drew from.
struct SampleSky {
  ov_render::sky::Air air;
  ov_render::FrameInput input;
};

// The atmosphere of the sample world at `time_of_day`, as `update_air` computes it.
ov_render::sky::Air sample_air(float time_of_day);

// Draws the sky of the sample world at `time_of_day` at the renderer's size and waits for the GPU.
SampleSky draw_sample_sky(ov_render::Renderer& renderer, float time_of_day);

}  // namespace ov_app::testing
