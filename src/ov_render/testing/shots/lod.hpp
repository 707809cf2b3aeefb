// This file defines the "lod" picture of `render_shots` (beside the scenes of shots.hpp, above the models):
// a street of placed cubes from 2 m to 120 m before the camera, prepared three times by `models::prepare`
// (the last two a metre on, so that cubes crossing a switch distance fade) and its main list drawn by a flat
// pipeline of its own, coloured by level: green, yellow, orange, red for levels 0 to 3; an
// incoming level during a cross-fade whitens by 1 − g, an outgoing one is drawn darker and smaller. Past
// 80 m the cubes are culled.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"

#include <array>
#include <cstdint>

namespace ov_render {
struct Renderer;
}  // namespace ov_render

namespace ov_render::shots {

inline constexpr std::uint32_t kLodShotWidth = 320;
inline constexpr std::uint32_t kLodShotHeight = 240;

// The colour of a settled level in the picture (linear RGB).
Vec3 lod_shot_colour(std::uint32_t level);

// Draws the picture into the renderer's "hdr scene" and waits for it.
void draw_lod_shot(Renderer& renderer);

}  // namespace ov_render::shots
