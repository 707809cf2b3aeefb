// This file defines the wake simulation: a square window of shallow water around the camera, 4 cells a
// metre, stepped on the GPU in fixed steps of 1/120 s. Swimmers, waders and boats press the water (splats),
// waves run out, wash up the banks and leave them wet, and light lapping waves come in with the wind. Each
// frame it writes "wakes surface" (elevation, slopes, foam) and "wakes shore" (film, wetness, waterline),
// which the scene reads at bindings 6 and 7 through `View::wake`.
//
// The application fills the `WakeState` record every frame (where the window lies, its ground, the splats,
// the steps to run, the wind and the lapping; plain data, with the processor steps over it, in
// `wake_state.hpp`); the frame then
//
//   wakes::prepare(state, gpu, device, queue, render_origin)  // places the window, uploads a new ground
//   wakes::record(state, *gpu, queue, encoder, timer)         // the "wakes" compute pass
//
// The GPU resources are made on the first ground handed over, so a renderer that never shows water never
// holds the 20 MB of the default window.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/face/water/wake_state.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_render::wakes {

// The shared layout, pipelines and small buffers, then the resources of one window.
struct WakeGpu {
  ov_gpu::BindGroupLayout layout;
  std::array<ov_gpu::ComputePipeline, 6> pipelines;  // cs_cells, cs_shift, cs_force, cs_momentum, cs_continuity, cs_surface
  ov_gpu::Buffer params;  // "wakes params"
  ov_gpu::Buffer splats;  // "wakes splats"
  float size = 0.0f;      // the window these were made for
  std::uint32_t n = 0;
  std::uint32_t ground_side = 0;
  std::array<ov_gpu::Buffer, 2> state;  // "wakes state"
  ov_gpu::Buffer cells, force;          // "wakes cells", "wakes force"
  ov_gpu::Texture ground;               // "wakes ground": rg32float
  ov_gpu::Texture surface, shore;       // "wakes surface" rgba16float, "wakes shore" rgba8unorm
  ov_gpu::TextureView ground_view, surface_view, shore_view;
  std::array<ov_gpu::BindGroup, 2> groups;  // group i reads state i and writes state 1 − i
};

// The shader text (no prelude; one entry a pipeline, chosen by its definition).
std::string_view wakes_text();

// Makes the layout, the six pipelines, the small buffers and a window of `size` metres.
WakeGpu make_wakes(const ov_gpu::Device& device, float size);

// Before the views are written: uploads a waiting ground (making or remaking the GPU resources for the
// state's window when needed) and moves the simulation to its origin. Returns true when `gpu` was made
// anew, so the bind groups holding its textures must be rebuilt.
bool prepare(WakeState& state, std::optional<WakeGpu>& gpu, const ov_gpu::Device& device, const ov_gpu::Queue& queue);

// The "wakes" compute pass of this frame, when the state is active and placed: the cells and shift of a new
// ground, the forces, the steps, the output textures; the clock advances by the steps.
void record(WakeState& state, WakeGpu& gpu, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
            timing::GpuTimer* timer);

}  // namespace ov_render::wakes
