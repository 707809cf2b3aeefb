// This file defines the sub-pixel jitter of the temporal upscaler: the period the upscaler configuration sets
// from the render scale and the dynamic-resolution floor, the texture mip bias of upscaled frames, and each
// frame's offset in render pixels (a Halton sequence of bases 2 and 3, `view::radical_inverse`). The
// offset added to the projection in normalised device units is `view::jitter` (view.hpp), which the
// ambient occlusion unprojects with too.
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

// The frame's jitter in render pixels, (hx − 0.5, hy − 0.5) for i = (counter mod max(P, 1)) + 1; (0, 0)
// without a period.
std::array<float, 2> jitter_pixels(std::uint32_t frame_counter, std::uint32_t period);

}  // namespace ov_render::temporal
