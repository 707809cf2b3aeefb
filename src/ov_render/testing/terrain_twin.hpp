// This file defines the C++ twins of the terrain shader's functions (`internal/terrain_text.cpp`) and of the
// hash noise they build on (`pcg_hash_snippet`), in single precision as the GPU computes them. Screen
// derivatives read 0: the GPU table draws each case over a whole 2 × 2 quad of constant inputs.
#pragma once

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

}  // namespace ov_render::testing::terrain_twin
