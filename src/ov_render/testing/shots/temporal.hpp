// This file defines the own temporal upscaler's picture scene ("temporal"): an analytic picture, a light disc
// and a dark diagonal band over a mid grey, shaded on the CPU at each frame's jitter into "graded" at half the
// display size, with the depth and the motion cleared to still values, then through the output path; frames 0
// and 7 are shown beside the picture's reference, 8 × 8 samples a display pixel (the upscaler's aim once the
// history has settled).
//
// `PictureFeed` is the frame step the scene and the upscaler's picture tests share; the passes' picture tests
// draw every input, depth and motion too (`passes_scene`):
//
//   PictureFeed feed(renderer);
//   const std::vector<std::uint8_t> rgb = feed.frame(0, true, temporal::scene_at);  // the output as shown
//   feed.frame(4, false, temporal::passes_scene(4, w, h, jitter));
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/core/timing.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ov_render::temporal {

// The analytic scene over (u, v) in [0, 1]², encoded values 0..1.
float scene_at(float u, float v);

using Shade = std::function<float(float u, float v)>;

// One frame's inputs at the render size, rows top to bottom: "graded" as RGBA8, the scene depth (one value a
// pixel) and "velocity" (motion xy in texture units, the keep-none weight, 0: four values a pixel).
struct DrawnFrame {
  std::vector<std::uint8_t> graded;
  std::vector<float> depth;
  std::vector<float> velocity;
};

// `shade` (grey, alpha 1) at each pixel's jittered centre, the depth 0.01 and one motion everywhere.
DrawnFrame shaded_frame(const Shade& shade, std::uint32_t width, std::uint32_t height, std::array<float, 2> jitter,
                        std::array<float, 2> motion = {0.0f, 0.0f});

// The passes' scene at frame `k` for a render size, each pixel sampled at its centre shifted by the jitter
// (as a rasteriser would): `scene_at` tinted (warm left, cool right) with a light upright line one pixel wide
// at x = 26, 10 m away, behind a checkered square of 8 × 8 pixels 2 m away, still in frames 0 to 3 and moving 3 pixels to the right a frame from frame 4, its
// velocity pointing back to where it was.
DrawnFrame passes_scene(std::uint32_t k, std::uint32_t width, std::uint32_t height, std::array<float, 2> jitter);
// The passes' scene at frame `k` at the display size, 8 × 8 samples a pixel, RGB (0..1).
std::vector<std::array<float, 3>> passes_reference(std::uint32_t k, std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t display_width, std::uint32_t display_height);
// The square's left edge in render pixels at frame k.
float square_left(std::uint32_t k);

class PictureFeed {
 public:
  // Makes the copy into "graded" for the renderer's output.
  explicit PictureFeed(Renderer& renderer);
  // One frame of frame counter `counter` (`cut` a camera cut): "graded" from `shade` at each render pixel's
  // jittered centre (grey, alpha 1), the velocity cleared to `motion` and the depth to 0.01, then the output
  // path and the present. Gives the offscreen output's RGB as shown.
  std::vector<std::uint8_t> frame(std::uint32_t counter, bool cut, const Shade& shade,
                                  std::array<float, 2> motion = {0.0f, 0.0f});
  // The same with every input drawn from `drawn` (sized for the renderer's render size).
  std::vector<std::uint8_t> frame(std::uint32_t counter, bool cut, const DrawnFrame& drawn);
  // The counts of the last frame's output path.
  const timing::FrameCounts& counts() const { return counts_; }
  // Hands `input` to the output path of the frames that follow (none by default); borrowed until then.
  void use_input(const FrameInput* input) { input_ = input; }

 private:
  Renderer& r_;
  ov_gpu::BindGroupLayout layout_;
  ov_gpu::RenderPipeline copy_;
  ov_gpu::BindGroupLayout inputs_layout_;
  ov_gpu::RenderPipeline inputs_;  // depth and velocity from two pictures
  timing::FrameCounts counts_;
  const FrameInput* input_ = nullptr;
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
