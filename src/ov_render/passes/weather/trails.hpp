// This file defines the GPU side of the snow trails: the trail picture the scene samples and the pass that
// draws the trail window's records into it (`trail_window.hpp`, the processor side, decides what to draw).
//
//   TrailsPass pass = trails_pass(device);
//   record_trails(pass, window, queue, encoder, timer);   // the "snow trails" pass the window asks for
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/weather/trail_window.hpp"

#include <string_view>

namespace ov_render {

// The trail picture and what draws into it: the 1024 × 1024 r8unorm "snow trails" texture the scene
// samples at binding 11, the quad buffer, and the three pipelines of the record runs ("snow trails clear"
// replaces, "snow trails fill" subtracts, "snow trails stamp" keeps the larger value).
struct TrailsPass {
  ov_gpu::Texture texture;
  ov_gpu::TextureView view;
  ov_gpu::Buffer quads;  // room for 1024 records
  ov_gpu::BindGroupLayout layout;
  ov_gpu::BindGroup group;
  ov_gpu::RenderPipeline clear, fill, stamp;
};

TrailsPass trails_pass(const ov_gpu::Device& device);

// The shader text of the three pipelines (no prelude).
std::string_view trails_text();

// Records the "snow trails" pass the window asks for this frame (none when it asks for nothing); clears
// the window's reset request.
void record_trails(TrailsPass& pass, TrailWindow& window, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
                   timing::GpuTimer* timer);

}  // namespace ov_render
