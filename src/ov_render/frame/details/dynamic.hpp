// This file defines dynamic resolution: the controller that moves the dynamic scale (the share of the display
// size the scene is drawn at, `Renderer::scene_size`) down quickly while the GPU is over the frame-time budget
// and up slowly while there is room. It runs only with the own temporal upscaler, which hides the change of
// size; otherwise the scale is pinned to the render scale (capped while the controller could run).
//
// `DynamicScale` is the controller's whole state; `dynamic_step` is one frame of it, a pure function of the
// state and the frame's measurements, and `dynamic_resolution` feeds it from the renderer at the end of each
// world frame.
#pragma once

#include "ov_render/passes/post/framegen/state.hpp"

#include <cstdint>
#include <limits>
#include <optional>

namespace ov_render {

struct Renderer;

inline constexpr float kLargestFloat = std::numeric_limits<float>::max();
inline constexpr float kFirstRaiseDelayMs = 1500.0f;
inline constexpr float kLongestRaiseDelayMs = 30000.0f;

struct DynamicScale {
  float lower = 1.0f;   // the lowest scale allowed now
  float upper = 1.0f;   // the highest scale allowed now
  float target = 1.0f;  // the scale the controller aims at
  float applied = 1.0f;  // the scale of this frame's scene size
  float budget = 16.666666f;  // frame-time budget, ms (the frame sync sets it)
  float gpu_average = 0.0f;
  float cpu_average = 0.0f;
  float interval_average = 0.0f;
  std::uint32_t over_count = 0;  // consecutive over-budget decisions
  std::uint32_t hold = 0;        // frames before the next decision
  float under_time = 0.0f;       // ms under budget since it was last reset
  float raise_delay = kFirstRaiseDelayMs;
  float since_raise = kLargestFloat;
  float since_lowering = kLargestFloat;
  bool gpu_valid = false;
  std::optional<std::uint64_t> last_gpu_frame;  // the newest GPU timing already taken
  float cap = kLargestFloat;  // the highest scale the frame sync allows
};

// The state at construction for render scale `s` and dynamic floor `f`.
DynamicScale new_dynamic_scale(float s, float f);

// What one frame hands the controller.
struct DynamicFrame {
  float render_scale = 1.0f;
  float dynamic_floor = 0.67f;
  bool active = false;  // the own temporal upscaler runs, no vendor upscaler, no frame generation
  std::optional<std::uint64_t> gpu_frame;  // the newest GPU timing's frame and total, when there is one
  double gpu_ms = 0.0;
  bool camera_cut = false;
  double cpu_ms = 0.0;
  double interval_ms = 16.7;
};

// One frame of the controller.
void dynamic_step(DynamicScale& d, const DynamicFrame& frame);

// Whether the controller moves the scale: only under the own temporal upscaler, which hides the change, with
// no vendor upscaler and frame generation off (none running and none asked for, or off asked for); otherwise
// the scale stays at the render scale.
bool controller_active(bool temporal_upscaler, bool vendor_upscaler, const framegen::Modes& generation);

// The step with the renderer's measurements; the renderer's dynamic scale becomes the applied one.
void dynamic_resolution(Renderer& renderer, double cpu_ms, double interval_ms);

}  // namespace ov_render
