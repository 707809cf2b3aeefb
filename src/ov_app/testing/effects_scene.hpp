// This file defines the effects scene for picture tests and `tools/render_shots` ("effects"): the
// renderer's "light" scene with a fire burst (burst flames, embers and a flash) and an ice shatter (ice
// shards, frost ring twinkles and puff, the ice flash) requested as the effects presenter requests them,
// handed over by the game's own `effects::hand_over` with its kind table, and stepped through the particle
// system's recording for a fifth of a second, the backdrop drawn again under every step.
//
//   auto r = ov_render::testing::offscreen_renderer(128, 128);
//   const ov_render::View view = ov_app::testing::draw_effects_scene(*r, true);
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>

namespace ov_app::testing {

// Where the scene's fire and its ice shatter burst, world metres.
inline constexpr std::array<double, 3> kSceneFire{-0.6, 0.2, 0.5};
inline constexpr std::array<double, 3> kSceneShatter{1.3, 0.3, -0.5};

// Draws the scene into the renderer's "hdr scene", with the bursts or (without `bursts`) the backdrop
// alone after as many frames; gives the main view.
ov_render::View draw_effects_scene(ov_render::Renderer& renderer, bool bursts);

}  // namespace ov_app::testing
