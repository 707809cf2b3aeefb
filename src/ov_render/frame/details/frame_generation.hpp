// This file defines the renderer's side of the own frame generation: choosing a mode (`set_frame_generation`),
// the acquire step that gives a frame the pictures of the next frame slot while a mode runs, and the frame
// graph's three steps for a slot frame:
//
//   "clear interface"   the slot's interface picture cleared to transparent black, before the overlay
//   frame generation    after the overlay: the "framegen prepare" pass (and, without a window, the luma
//                       pyramid and the current slot's real picture shown in the offscreen target)
//   hand-over           after the submission: the frame goes to the worker "present", which presents it
//
// While a worker runs it owns the window surface: the output configures the surface through the worker's share
// and the renderer presents nothing itself. While a finishing worker is waited for, or a started one has not
// sent its pipelines yet, the renderer renders no frame. A mode whose worker could not be made, or whose worker
// ended without being stopped, leaves the renderer presenting by itself, the surface configured directly.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/post/framegen/state.hpp"

#include <chrono>
#include <cstdint>

namespace ov_render {

struct Renderer;

// What the modes run on: this renderer's device, its window surface (none offscreen) and configuration, its
// scene depth, velocity and sizes; going back to the renderer configures the surface directly again.
framegen::ModeHost mode_host(Renderer& renderer);

// Choosing a mode (`set_frame_generation`) is the frame sync's, in `face/settings.hpp`.

// The effective mode byte: 255 while no mode runs.
std::uint8_t frame_generation_mode(const Renderer& renderer);

// The frame's target: a slot of the running mode when its resources exist (no frame while its worker is busy
// with the last one), no frame while a switch waits for a finishing worker or a new worker's pipelines, else
// the output's own acquire.
FrameTarget acquire_frame(Renderer& renderer);

// Step 46: clears the slot's interface picture; nothing for other targets.
void record_clear_interface(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameTarget& target);

// Where the overlay of the frame draws: the slot's interface picture, else the target itself.
FrameTarget overlay_target(const FrameTarget& target);

// Step 48 for a slot frame: the frame-generation step (`framegen::frame`) with the history-reset request at
// `instant`, and without a window the current slot's real picture into the offscreen target. A world frame
// gives its camera, from which the worker's near plane and half-field tangent are kept and which goes to the
// vendor's constants while the vendor's generation runs; interface frames give none.
void record_frame_generation(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameTarget& target,
                             bool reset, std::chrono::steady_clock::time_point instant,
                             const framegen::VendorCamera* camera = nullptr);

// Step 52: hands a slot frame to the worker (or counts it handled without one).
void hand_over_frame(Renderer& renderer, const FrameTarget& target);

}  // namespace ov_render
