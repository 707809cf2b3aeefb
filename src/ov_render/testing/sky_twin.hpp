// This file defines the C++ twins of the sky shader's pieces the picture tests compare: the cloud shape
// as `fs_mask` draws it, reading the noise's mip chain trilinearly at the shader's levels (wide at lod − 2,
// body at lod, billows at lod + 1.85 and + 3.05, puffs at lod + 1.8) and the life map as the repeating
// linear sampler does; and the clear sky of `fs_main` (gradient, sun disc, corona and glows, no clouds,
// stars or moon).
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/sky/sky_life.hpp"
#include "ov_render/testing/glsl.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_render::testing::sky_twin {

using glsl::vec2;
using glsl::vec3;
using glsl::vec4;

// What the sky's textures hold: the noise's eight levels and the life map.
struct SkyTextures {
  std::vector<std::vector<std::uint8_t>> levels;
  const sky::LifeMap* life = nullptr;
};

// A linear, repeating read of an RGBA8 square of `side` texels at (u, v), channels in 0..1.
vec4 bilinear(std::span<const std::uint8_t> texels, std::uint32_t side, vec2 uv);
// The noise at (u, v) and level of detail `lod` (clamped to 0..7), blended between two levels.
vec4 noise_at(const SkyTextures& t, vec2 uv, float lod);
vec2 life_at(const View& v, const SkyTextures& t, vec2 xz);
float cloud_shape(const View& v, const SkyTextures& t, vec2 xz, float life, float detail, float lod);
// The mask texel at pixel (x, y) (centres at + 0.5).
float mask_texel(const View& v, const SkyTextures& t, float x, float y);

// The sky colour along `dir` without clouds, stars or moon.
vec3 clear_sky(const View& v, vec3 dir);

}  // namespace ov_render::testing::sky_twin
