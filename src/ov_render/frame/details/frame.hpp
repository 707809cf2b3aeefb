// This file defines the whole-frame function `frame` and its record `FrameInput`. A frame is one fixed
// sequence: the head (acquire, counters, sizes), the preparation steps, the passes recorded into one
// command encoder, and the tail (submission, present, statistics). Each step ends with a CPU span named
// for it. While a frame-generation mode runs, a frame draws into the mode's next frame slot, its interface
// apart, and hands the slot to the worker that presents it (`frame_generation.hpp`).
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <chrono>
#include <cstdint>
#include <utility>

namespace ov_render {

// `frame` and `interface_frame` are declared with the renderer's face (`ov_render/face/renderer.hpp`), for the frame
// sync.

// The texture level-of-detail bias after a frame's head: with a render scale at most 1, log2 of the scene
// width over the display width, the scene width being the smaller of the render width and the display
// width times the dynamic scale (rounded, at least 1); above 1 the bias stays `previous`.
float lod_bias_for(std::uint32_t render_width, std::uint32_t display_width, float render_scale, float dynamic_scale,
                   float previous);

}  // namespace ov_render
