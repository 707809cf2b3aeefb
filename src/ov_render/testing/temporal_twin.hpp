// This file defines the C++ twins of the upscalers' shader formulas, in single precision over the pictures of
// `post_twin.hpp`: the sharpening luminance `rcas_luma` (g + (r + b) / 2) and the robust contrast-adaptive
// sharpening of the vendor blit (`rcas`), which the temporal upscaler's own sharpen shares; and the own temporal
// upscaler's four compute passes (reconstruct, shading change, reactivity, accumulate) with the small
// functions they are made of (the sort network, the shading walk, the thin-feature lock, the gathered weight's
// cut, the Lanczos weight, the history's box clip).
//
// A pass twin reads the pictures the pass's bindings read and gives what it writes, so a GPU test can feed
// each twin the GPU's own inputs of a frame and compare pass by pass. Each pass gives its values as its
// targets store them (rounded to f16 for the Rgba16Float targets, to 8 bits for the flicker). `Run` chains the
// passes over frames with the paired targets of the GPU side, for the comparison after several frames.
//
// Pictures are at the allocated size of their target; the passes walk the block's current render size.
// Texel loads are clamped where the shader clamps them; filtered reads are `post_twin::sample_linear` (the
// "temporal" sampler: linear, clamped to the edge).
//
//   const Block b = block_from(temporal::frame_block(state, in));
//   const Prepared p = reconstruct(b, depth, velocity, graded);
//   const std::array<Picture, 3> change = shading_change(b, p.dilated, p.luma, luma_of_the_frame_before);
#pragma once

#include "ov_render/passes/post/temporal/block.hpp"
#include "ov_render/testing/post_twin.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_render::testing::temporal_twin {

using post_twin::Picture;
using post_twin::vec2;
using post_twin::vec3;
using post_twin::vec4;

// The luminance the sharpening weighs noise with: g + (r + b) / 2.
float rcas_luma(vec3 c);

// One output texel of the blit at (x, y): the cross b (above), d (left), e, f (right), h (below); the
// lobe limited to −0.1875 and scaled by 2^(−sharpness) and by the noise weight; alpha 1.
vec4 rcas_at(const Picture& picture, std::int64_t x, std::int64_t y, float sharpness);

// The whole picture through `rcas_at`.
Picture rcas(const Picture& picture, float sharpness);

// The `Temporal` block's seven rows as the shaders read them.
struct Block {
  vec4 render, display, jitter, last, tune, alloc, prev;
};
Block block_from(std::span<const std::byte, temporal::kTemporalBytes> bytes);

// The shader's shared helpers.
float luma709(vec3 c);
vec3 to_ycocg(vec3 c);
vec3 from_ycocg(vec3 c);
float distance_m(const Block& t, float depth);  // min(near / max(depth, 1e−7), 65504)
float speed_4k(vec2 motion);                    // |motion × (3840, 2160)|
float still_below(float distance);              // mix(0.25, 0.75, saturate(distance / 100))
float min_over_max(float a, float b, float when_zero);

// The fixed network of nine compare-exchanges that sorts five values ascending.
void sort5(std::array<float, 5>& v);
// The luma change of two sorted crosses (this frame's, the previous frame's): the walk of up to five steps,
// the candidate of least size, 0 when two walked values lie within EPSILON or no candidate was found; 0 too
// when either largest value is not above the smallest normal float.
float shading_walk(const std::array<float, 5>& now, const std::array<float, 5>& then);
// The thin-feature lock of a 3 × 3 neighbourhood of lumas, centre first, then (−1,−1), (0,−1), (1,−1),
// (−1,0), (1,0), (−1,1), (0,1), (1,1): 1 − min / max where the centre stands out and no 2 × 2 corner is all
// alike, else 0; 0.01 or less gives 0.
float thin_lock(const std::array<float, 9>& lumas);
// The gathered history weight survives only when its hundredfold, rounded to the nearest integer with ties
// to even, exceeds 1.
float cut_gathered(float gathered);
// The Lanczos-2 approximation of a squared distance s (capped at 4).
float lanczos2(float squared);
// The five-tap Catmull-Rom of a display-size picture at uv, normalised.
vec4 catmull_rom(const Picture& history, vec2 uv);
// The history (YCoCg) clipped to the box of half-size `half_size` around `mean`, then kept back by `keep`
// (0 clipped, 1 unclipped) when it lay outside.
vec3 clip_to_box(vec3 history, vec3 mean, vec3 half_size, float keep);

// What "reconstruct" writes: dilated (motion xy, keep-none weight, view distance), nearest depth, luma, and
// the previous-depth words (f32 bit patterns; 0 where nothing was scattered).
struct Prepared {
  Picture dilated, depth, luma;
  std::vector<std::uint32_t> previous_depth;
};
// `scene_depth` holds the depth in x; `velocity` the motion in xy and the keep-none weight in z; `colour` the
// graded picture as read (0..1).
Prepared reconstruct(const Block& t, const Picture& scene_depth, const Picture& velocity, const Picture& colour);

// The three levels of "temporal shading change" (signed change, mean sign) at sizes max(alloc / 2, 8) and its
// halves, each texel as the 8 × 8 workgroups write it.
std::array<Picture, 3> shading_change(const Block& t, const Picture& dilated, const Picture& luma_now,
                                      const Picture& luma_last);

// What "reactivity" reads besides the block.
struct ReactivityInputs {
  const Picture& dilated;
  const Picture& luma_now;
  const Picture& depth;  // "temporal depth"
  std::span<const std::uint32_t> previous_depth;
  const std::array<Picture, 3>& change;
  const Picture& masks_last;
  const Picture& luma_history_last;
};
// What it writes: masks (reactive, disoccluded, shading, gathered), the luma history (four lumas) and the
// flicker (flicker, lock candidate, 0, 0).
struct Reactive {
  Picture masks, luma_history, flicker;
};
Reactive reactivity(const Block& t, const ReactivityInputs& in);

// What "accumulate" reads besides the block; it writes the display-size history (colour, lock).
struct AccumulateInputs {
  const Picture& dilated;
  const Picture& colour;
  const Picture& masks;
  const Picture& flicker;
  const Picture& history_last;
};
Picture accumulate(const Block& t, const AccumulateInputs& in);

// The sharpen: `rcas` of the history with the block's reduction (tune.x).
Picture sharpen(const Block& t, const Picture& history);

// The passes chained over frames, holding the paired targets as the GPU side does (copy `parity` written,
// the other read), each stored in its format.
class Run {
 public:
  Run(temporal::Size allocated, temporal::Size display);
  // One frame: the four passes and the sharpen; gives the output (0..1, before the 8-bit store).
  Picture frame(const Block& t, const Picture& scene_depth, const Picture& velocity, const Picture& colour);
  // This frame's copies, after `frame`.
  const Picture& history() const { return history_[parity_]; }
  const Picture& masks() const { return masks_[parity_]; }
  const Picture& luma() const { return luma_[parity_]; }

 private:
  std::uint32_t parity_ = 1;  // flipped before each frame, as the GPU side's index is
  std::array<Picture, 2> luma_, masks_, luma_history_, history_;
};

}  // namespace ov_render::testing::temporal_twin
