// This file defines the C++ twins of the terrain shader's functions (`passes/ground/internal/terrain_text.cpp`)
// and of the hash noise they build on (`pcg_hash_snippet`), in single precision as the GPU computes them.
// Screen derivatives read 0: the GPU table draws each case over a whole 2 × 2 quad of constant inputs.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/testing/glsl.hpp"

#include <cstdint>

namespace ov_render::testing::terrain_twin {

using glsl::vec2;
using glsl::vec3;
using glsl::vec4;

std::uint32_t pcg_hash(std::uint32_t v);
float lhash(vec2 p);
float gnoise(vec2 p);
float gb_fade(float t, float h_grass, float h_earth);
float gb_over(float t, float ha, float hb);
// With the ground coordinate `m`.
float mat_edge(vec2 m, float share, float scale, float seed);
int sown_crop(float pick);
vec2 snow_kind(vec3 tint, float mark);
int stone_index(vec4 cobble);
// With the view's `mood_turf`.
vec3 mood_turf(vec3 mood, vec3 c, float wide, float fine, float stroke, float far);

// The shared turf pieces and the prelude's ground moods, with the view they read.
vec3 far_turf_base(vec2 m, vec3 turf);
vec3 canopy_mid(vec2 m, vec3 turf);
// With `px` = length(fwidth(m)).
vec3 far_turf(vec2 m, vec3 turf, float px);
vec3 mood_leaf(const View& v, vec3 c, float amount);
vec3 mood_floor(const View& v, vec3 c, float amount);
vec3 night_green(const View& v, vec3 c);
vec3 far_dry(const View& v, vec3 c, float dist);

// How far the trail's ragged edge reaches at the ground coordinate `m` for the vertex weight `trail`: the
// trail's stones and earth run where this exceeds 0.08.
float trail_reach(vec2 m, float trail);
// The surface colour of plain grass (every weight 0, tint 1) on the one-texel layer stand-ins at `world`:
// the grass layer, turf and grading, and the far wild flowers; `px` = length(fwidth(m)). The lighting
// is the prelude's `shade_solid` and `world_air` of this colour after `far_dry`.
vec3 plain_grass_surface(const View& v, vec3 world, float px);

}  // namespace ov_render::testing::terrain_twin
