// This file defines the C++ twins of the post steps: ambient occlusion (pyramid, main term, smoothing,
// denoise), bloom (first down pass, down, up), the grade (`grade_with`, haze, vignette, `roll_off`, veil), the
// three anti-aliasing passes (edges, weights over the same lookup bytes, blend) and the 2 × 2 downscale. Each
// is the shader's formula in single precision over pictures held as float RGBA, so the GPU tests can compare
// pass by pass.
//
// Sampling conventions: texel centres at (i + 0.5) / size; `sample_linear` filters bilinearly and clamps to
// the edge, `texel` clamps integer coordinates. Pictures stored on the GPU in f16 or 8 bits are rounded so by
// the caller (`round_f16`, `round_unorm8`) where the comparison needs it.
#pragma once

#include "ov_render/passes/shadow/ao.hpp"
#include "ov_render/core/post.hpp"
#include "ov_render/testing/glsl.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_render::testing::post_twin {

using glsl::vec2;
using glsl::vec3;
using glsl::vec4;

// A picture of float RGBA texels, rows top to bottom.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<vec4> texels;
  Picture() = default;
  Picture(std::uint32_t w, std::uint32_t h) : width(w), height(h), texels(std::size_t{w} * h) {}
  vec4& at(std::uint32_t x, std::uint32_t y) { return texels[std::size_t{y} * width + x]; }
  const vec4& at(std::uint32_t x, std::uint32_t y) const { return texels[std::size_t{y} * width + x]; }
  // Clamped to the picture.
  vec4 texel(std::int64_t x, std::int64_t y) const;
};

vec4 sample_linear(const Picture& p, vec2 uv);
float round_f16(float v);
float round_unorm8(float v);

// Shared helpers.
float luminance(vec3 c);
float srgb_encode(float c);
float srgb_decode(float c);
vec3 encode(vec3 c);
vec3 decode(vec3 c);
vec3 clean(vec3 c);  // NaN or above 65504 → 0, else at least 0

// Bloom: the pyramid of six levels for the "hdr scene" used at `render` (allocated at the picture's size):
// the down passes, then the up passes adding into the level below, each level stored in f16.
std::array<Picture, post::kBloomLevels> bloom(const Picture& hdr_scene, post::Size render);
// One level of the first down pass (from the scene) and of a later one; one up pass's output (not added).
Picture bloom_down_first(const Picture& source, post::Size used, post::Size out);
Picture bloom_down(const Picture& source, post::Size used, post::Size out);
Picture bloom_up(const Picture& source, post::Size used, post::Size out, float radius);

// Grade.
vec3 grade_with(vec3 col, vec4 g, vec4 t, vec3 lift_colour);
vec3 roll_off(vec3 col);
float vignette(vec2 uv);
// The grade of one picture: "graded" values (display-encoded, before the 8-bit store), alpha 1. `depth` holds
// the scene's depth in x; `level0` the bloom's level 0.
Picture grade(const Picture& hdr_scene, const Picture& level0, const Picture& depth, const post::Look& look,
              const post::Haze& haze, post::Size render);

// Anti-aliasing, over "graded" as stored (display-encoded). Edges: (left, top, 0, 0) per pixel, 0 where
// discarded. Weights read the area and search lookups as RGBA8 bytes (the decoded pictures).
Picture smaa_edges(const Picture& graded);
struct Lookups {
  std::uint32_t area_width, area_height;
  std::span<const std::uint8_t> area;  // RGBA8
  std::uint32_t search_width, search_height;
  std::span<const std::uint8_t> search;  // RGBA8
};
Picture smaa_weights(const Picture& edges, const Lookups& lookups);
Picture smaa_blend(const Picture& graded, const Picture& weights);

// The downscale of a picture to the display size: the mean of four filtered samples at ±1/4 display texel.
Picture downscale(const Picture& source, post::Size display);

// Ambient occlusion.
float fast_acos(float x);
std::uint32_t hilbert_index(std::uint32_t x, std::uint32_t y);  // on a 64 × 64 curve
vec2 slice_noise(std::uint32_t x, std::uint32_t y, std::uint32_t frame_index);
float pack_edges(vec4 edges);   // left, right, top, bottom strengths → the stored value
vec4 unpack_edges(float value);
float depth_filter(vec4 distances);
// Per-frame values the passes read (the `Gtao` block's fields).
struct AoFrame {
  post::Size render;  // W × H
  post::Size ao;      // A × B
  vec4 unproject;
  float near = 0.1f;
  std::uint32_t slices = 2;
  std::uint32_t noise_index = 0;
};
AoFrame ao_frame(const ao::Frame& frame);
float view_distance(float depth, float near);
// The pyramid's five levels (sizes of the texture's mips) from the scene depth (x of each texel).
std::array<Picture, ao::kMips> ao_pyramid(const Picture& scene_depth, const AoFrame& f);
// "ao term": (visibility / 1.5, packed edges, 0, 1) per AO texel.
Picture ao_term(const std::array<Picture, ao::kMips>& pyramid, const AoFrame& f);
// The edge-aware filter at AO texel t with fractional offset and centre weight.
float ao_filter(const Picture& term, const AoFrame& f, std::int64_t tx, std::int64_t ty, vec2 offset, float beta);
Picture ao_smooth(const Picture& term, const AoFrame& f);
// "ao": (occlusion, view distance, 0, 1) per render pixel, from the (smoothed) term.
Picture ao_denoise(const Picture& scene_depth, const std::array<Picture, ao::kMips>& pyramid, const Picture& term,
                   const AoFrame& f);

// The inputs the post passes are checked on (64 × 48): an "hdr scene" in f16 values (a gradient, four bright
// dots of 40, a NaN texel at (5, 40), a 1e6 texel at (58, 5), a hard diagonal edge) and the scene depth of a
// tilted plane with a step 0.5 m nearer from x = 40 and sky (0) in the top six rows, for `near`.
inline constexpr std::uint32_t kInputWidth = 64;
inline constexpr std::uint32_t kInputHeight = 48;
Picture standard_scene();
Picture standard_depth(float near);

}  // namespace ov_render::testing::post_twin
