// This file defines the stream water scene for picture tests and `tools/render_shots` ("water", "water-noon"):
// the sample stream chunk (0, 0) of `ov_world::testing::stream_chunk_data`, its ground laid into the terrain pass, its
// water surface made by the chunk water job (`run_water_job`, with its eight neighbours and a river along
// the stream) and handed to the renderer's water pass by `water::sync_water`, then one whole frame drawn
// from above the stream, looking almost straight down. The frame is lit by the same atmosphere the water
// look comes from (the frame sync's `air::air_light`), without the cloud layer.
//
//   auto r = ov_render::testing::offscreen_renderer(128, 128);
//   const ov_render::FrameInput in = ov_app::testing::draw_stream_water(*r, true);
//   // r->hdr_scene holds the scene with the water
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_world/testing/stream_chunks.hpp"

#include <array>
#include <functional>
#include <optional>

namespace ov_app::testing {

// The stream of the scene: the default shape, running along world z through chunk x 29 to 35.
inline constexpr ov_world::testing::StreamShape kSceneStream{};

// The stream's water surface height at world z.
float stream_level(double z);

// The scene's ground height at world (x, z): the stream chunks' heights, repeated every 64 m along x.
float stream_ground(float x, float z);

// The atmosphere the scene's water look and light come from: the start-up air (`sky::default_input`, the
// time of day 0.3).
ov_render::sky::Air stream_air();

// The start-up air at another time of day (`kStreamNoon`: the sun at its highest).
ov_render::sky::Air stream_air_at(float time_of_day);
inline constexpr float kStreamNoon = 0.23f;

// Lays the ground of chunk (0, 0), then (with `wet`) builds and syncs its water, or (without) leaves the
// water pass without surfaces, and draws one frame at the renderer's size; the water's look and the frame's
// light come from `air` (`stream_air()` when none). Gives the frame's input.
ov_render::FrameInput draw_stream_water(ov_render::Renderer& renderer, bool wet,
                                        const std::optional<ov_render::sky::Air>& air = std::nullopt);

// The same frame seen from `eye` towards `target` (render space), with `present` run on the scene's play world
// and the renderer after the water is handed over and before the frame is drawn (the boats' scene puts its
// boats on the stream there).
ov_render::FrameInput draw_stream_water_with(
    ov_render::Renderer& renderer, const std::array<float, 3>& eye, const std::array<float, 3>& target,
    const std::function<void(ov_ecs::World&, ov_render::Renderer&)>& present);

// The stream scene with wakes ("wakes"): for 2 s a wader walking down the stream's middle, a boat rowed down
// it at 3 m/s (their splats made by `wakes::body_wake` and `wakes::boat_wake`) and a splash, stepped in the
// renderer's wake simulation on a 32 m window over the stream, then the frame drawn as `draw_stream_water`
// draws it.
ov_render::FrameInput draw_stream_wakes(ov_render::Renderer& renderer);

}  // namespace ov_app::testing
