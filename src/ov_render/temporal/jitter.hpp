// This file defines the sub-pixel jitter of the temporal upscaler: the period the upscaler configuration sets
// from the render scale and the dynamic-resolution floor, the texture mip bias of upscaled frames, and each
// frame's offset (a Halton sequence of bases 2 and 3), in render pixels and as the offset added to the
// projection in normalised device units. The ambient occlusion unprojects with the same offset.
#pragma once

#include <array>
#include <cstdint>

namespace ov_render::temporal {

// The jitter period P: with s = min(render scale, dynamic floor) (the floor when the scale is not a number),
// clamped to 0.1..1, P = clamp(ceil(8 / s²), 8, 72); 0 (no jitter) above a render scale of 1.
std::uint32_t jitter_period(float render_scale, float dynamic_floor);

// The texture mip bias of the scene passes: log2(render width / display width), 0 above a render scale of 1
// or for an empty display.
float mip_bias(std::uint32_t render_width, std::uint32_t display_width, float render_scale);

// The radical inverse of i in a base (2 or 3): the digits of i mirrored behind the point.
double radical_inverse(std::uint32_t i, std::uint32_t base);

// The frame's jitter in render pixels, (hx − 0.5, hy − 0.5) for i = (counter mod max(P, 1)) + 1; (0, 0)
// without a period.
std::array<float, 2> jitter_pixels(std::uint32_t frame_counter, std::uint32_t period);

// The offset added to the projection: ((hx − 0.5) × 2 / Rw, (hy − 0.5) × −2 / Rh); (0, 0) without a period.
std::array<float, 2> jitter_ndc(std::uint32_t frame_counter, std::uint32_t period, std::uint32_t render_width,
                                std::uint32_t render_height);

}  // namespace ov_render::temporal
