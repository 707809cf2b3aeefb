// This file defines the own temporal upscaler's picture scene ("temporal"): an analytic picture, a light disc
// and a dark diagonal band over a mid grey, shaded on the CPU at each frame's jitter into "graded" at half the
// display size, with the depth and the motion cleared to still values, then through the output path; frames 0
// and 7 are shown beside the picture's reference, 8 × 8 samples a display pixel (the upscaler's aim once the
// history has settled).
//
// `PictureFeed` is the frame step the scene and the upscaler's picture tests share:
//
//   PictureFeed feed(renderer);
//   const std::vector<std::uint8_t> rgb = feed.frame(0, true, temporal::scene_at);  // the output as shown
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/renderer.hpp"
#include "ov_render/timing.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ov_render::temporal {

// The analytic scene over (u, v) in [0, 1]², encoded values 0..1.
float scene_at(float u, float v);

using Shade = std::function<float(float u, float v)>;

class PictureFeed {
 public:
  // Makes the copy into "graded" for the renderer's output.
  explicit PictureFeed(Renderer& renderer);
  // One frame of frame counter `counter` (`cut` a camera cut): "graded" from `shade` at each render pixel's
  // jittered centre (grey, alpha 1), the velocity cleared to `motion` and the depth to 0.01, then the output
  // path and the present. Gives the offscreen output's RGB as shown.
  std::vector<std::uint8_t> frame(std::uint32_t counter, bool cut, const Shade& shade,
                                  std::array<float, 2> motion = {0.0f, 0.0f});
  // The counts of the last frame's output path.
  const timing::FrameCounts& counts() const { return counts_; }

 private:
  Renderer& r_;
  ov_gpu::BindGroupLayout layout_;
  ov_gpu::RenderPipeline copy_;
  timing::FrameCounts counts_;
};

// `shade`'s reference at width × height, RGB: the mean of 8 × 8 samples a pixel, rounded.
std::vector<std::uint8_t> reference_picture(std::uint32_t width, std::uint32_t height, const Shade& shade);

// The scene at the renderer's display size, RGB each: the first frame (a cut), the eighth, and the reference.
struct TemporalShot {
  std::vector<std::uint8_t> first, last, reference;
};

// Draws the scene: the own upscaler chosen at render scale 0.5, frames 0 to 7.
TemporalShot temporal_shot(Renderer& renderer);

}  // namespace ov_render::temporal
