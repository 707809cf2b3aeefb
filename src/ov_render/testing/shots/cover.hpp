// This file defines the scene "cover" (`draw_cover_scene`): a meadow chunk of gently rolling ground seen from
// eye height, grown with tufts of fluffy grass blades and small flat-lit flowers in a light breeze, drawn
// through the frame's world passes ("depth", "depth rest" with "depth cover", "ground" with "cover").
// `tools/render_shots` writes it as a PNG; the picture test compares it with the same meadow left bare.
#pragma once

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render::shots {

// The meadow's height at a render-space point.
float meadow_height(float x, float z);

// The scene "cover", 256 × 256; `grown` false leaves the ground bare (the same frame without cover). The
// tufts stand `spacing` metres apart (tests draw a sparser meadow: the software driver is slow).
void draw_cover_scene(Renderer& renderer, bool grown = true, float spacing = 0.32f);

}  // namespace ov_render::shots
