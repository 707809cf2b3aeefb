// This file defines the own temporal upscaler's frames as its picture tests and its shot read them: one frame
// of the passes' scene (`temporal::passes_scene`) through the renderer's output path, with the `Temporal` block
// the frame was recorded with and every target of the temporal set as the GPU left it, as the twins' pictures
// (`temporal_twin.hpp`), so each pass can be fed the GPU's own inputs and compared with what it wrote.
//
//   auto r = testing::offscreen_renderer(64, 48);
//   testing::use_own_upscaler(*r, 0.5f);
//   temporal::PictureFeed feed(*r);
//   const testing::GpuFrame f = testing::passes_frame(*r, feed, 0);  // frame 0 is a cut
#pragma once

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/temporal.hpp"
#include "ov_render/testing/temporal_twin.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_render::testing {

// Chooses the own upscaler at a render scale.
void use_own_upscaler(Renderer& renderer, float render_scale);

struct GpuFrame {
  temporal_twin::Block block;
  // The inputs as the passes read them: depth in x; motion and keep-none weight; "graded" (0..1).
  temporal_twin::Picture scene_depth, velocity, graded;
  // The drawn inputs, before the GPU stored them.
  temporal::DrawnFrame drawn;
  temporal_twin::Picture dilated, depth, flicker;
  // The paired targets: [0] written this frame, [1] the previous frame's (read this frame).
  std::array<temporal_twin::Picture, 2> luma, masks, luma_history, history;
  std::array<temporal_twin::Picture, 3> change;
  std::vector<std::uint32_t> previous_depth;
  std::vector<std::uint8_t> output;  // RGB as shown
};

// Draws frame `k` from `drawn` (a cut when k is 0) and reads it back; waits for the GPU.
GpuFrame drawn_frame(Renderer& renderer, temporal::PictureFeed& feed, std::uint32_t k, temporal::DrawnFrame drawn);
// The same for frame `k` of the passes' scene.
GpuFrame passes_frame(Renderer& renderer, temporal::PictureFeed& feed, std::uint32_t k);

}  // namespace ov_render::testing
