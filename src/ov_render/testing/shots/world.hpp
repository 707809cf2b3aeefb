// This file defines the world's synthetic scene beside the terrain's: far tiles built from a height field the
// way the far presenters lay them out (`far_tile`), and the scene "world" (`draw_world_scene`): near ground
// chunks in a valley, a rock face on its side, far tiles of hills and snowy mountains around them, the near chunks masked out of the
// far ground, the horizon brought up to date and everything culled and drawn through the frame's world
// passes ("depth", "depth rest", "ground", "far").
#pragma once

#include "ov_render/passes/ground/far.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <functional>

namespace ov_render::shots {

// Height and sRGB colour of the far ground at a world point.
struct FarSample {
  float height = 0.0f;
  std::array<std::uint8_t, 3> colour{110, 130, 80};
  float snow_line = 60000.0f;
};
using FarField = std::function<FarSample(float x, float z)>;

// A tile of `level`'s grid over [x0, x0 + size]² sampled from `field`, with skirts 20 m deep below each skirt
// line; `coarse` sets the place's coarse flag. The tile's heights feed the horizon's far grid.
far::FarTile far_tile(Renderer& renderer, const far::FarPass& pass, std::uint32_t level, float x0, float z0, float size,
                      bool coarse, const FarField& field);

// The valley of the scene "world" set up in the world passes; gives its frame input (the camera above the
// valley floor looking at the mountains, the sun behind and to the side).
FrameInput set_up_world_scene(Renderer& renderer);

// The scene "world", 256 × 256.
void draw_world_scene(Renderer& renderer);

// The scene "frame": a pond of still water at level 0 over [lo, hi] (x, z) in a hollow whose bed is 2 m down.
inline constexpr std::array<float, 2> kFramePondLo{-40.0f, 0.0f};
inline constexpr std::array<float, 2> kFramePondHi{-8.0f, 32.0f};
inline constexpr float kFramePondBed = -2.0f;

// The scene "frame", 320 × 240: the valley drawn by the whole frame (`ov_render::frame`): the ground with the
// pond and its water, the rock face, the house, crates and a stone block, the far land, the sky, then bloom,
// the grade and the anti-aliasing into the offscreen output, as presented. Waits for the GPU and gives the
// frame input drawn.
FrameInput draw_frame_scene(Renderer& renderer);

}  // namespace ov_render::shots
