// This file defines how the renderer fills the per-view block `View` (`shader_blocks.hpp`): `frame_uniforms`
// for any view from the frame input and the cascade plan, and the main view's additions in `main_view`
// (temporal jitter, the previous frame's matrix re-based to this frame's render origin, the camera-cut flag,
// the frame's shadow, wake, trail and shelter values), with the copies the shadow casters draw with. The
// "views" record keeps what carries from frame to frame.
//
// The GPU side (the "frame view" buffers, placeholders and bind groups, and `begin_scene_pass`) is
// `frame_view.hpp`.
#pragma once

#include "ov_render/core/shadow_plan.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>

namespace ov_render::view {

// What the main view keeps between frames and what other parts set for it.
struct ViewsRecord {
  // The previous frame's camera (unjittered matrix, origin, eye, clock), stored from the first frame on.
  bool has_previous = false;
  Mat4 previous_view_proj{};
  DVec3 previous_origin{};
  Vec3 previous_eye{};
  float previous_clock = 0.0f;
  // Set when there was no previous camera or the camera moved more than 8 m: the history-reset request of
  // the temporal and vendor upscalers and of frame generation, rewritten every frame.
  bool camera_cut = true;
  Mat4 inverse{};  // the last written `inv_view_proj`
  Vec4 wake{0.0f, 0.0f, 1.0f, 0.0f};
  Vec4 trail{0.0f, 0.0f, 1.0f / 48.0f, 0.0f};
  // `shelter_n` then the 64 rows of `shelter`, as the interiors presenter writes them.
  std::array<Vec4, 65> shelter{};
  // The output size; 0 on either side means the same as the render size.
  std::uint32_t display_width = 0, display_height = 0;
  float mip_bias = 0.0f;           // `motion.w` of the main view
  std::uint32_t jitter_phases = 0;  // length of the jitter sequence; 0 is no jitter
  std::uint32_t shadow_size = 2048;
  std::uint32_t shadow_taps = 16;
  float land_second_reach = 330.0f;  // `terrain_sun3.x`
  std::uint32_t frame_counter = 0;
};

// One `View` from the frame input and the plan (none: the sun gives no shadow; ranges (-2, -1, -1, 1)).
View frame_uniforms(const FrameInput& input, const shadow::CascadePlan* plan);

// The main view of this frame: `frame_uniforms` and the additions the main view alone has. Stores this
// frame's camera as the previous one and sets the camera-cut flag.
View main_view(ViewsRecord& views, const FrameInput& input, const shadow::CascadePlan* plan);

// The copy cascade `entry` is drawn with: the main view with its light matrix and no mip bias.
View caster_view(const View& main, const shadow::PlanEntry& entry);

// The clip-space jitter of a frame: Halton (2, 3) of index (frame counter mod phases) + 1, in clip units of
// a render target of width × height (a zero side counts as 1). Zero without phases.
std::array<float, 2> jitter(std::uint32_t frame_counter, std::uint32_t phases, std::uint32_t width,
                            std::uint32_t height);

// The radical inverse of `index` in `base`: its digits mirrored behind the point.
float radical_inverse(std::uint32_t index, std::uint32_t base);

}  // namespace ov_render::view
