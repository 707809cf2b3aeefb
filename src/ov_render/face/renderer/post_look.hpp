// This file defines the post chain's values a frame hands the renderer (`FrameInput::post`): the look (grade,
// exposure, bloom) and the haze with the veil. Their uniform blocks are `post.hpp`'s.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>

namespace ov_render::post {

// The frame's look parameters.
struct Look {
  float grading = 0.0f;  // grading amount; 0 = no grading
  float contrast = 0.0f;
  float saturation = 0.0f;
  float exposure = 1.0f;
  float warm_cool = 0.0f;  // shift in the lights
  std::array<float, 2> shadow_tint{0.0f, 0.0f};
  float lift = 0.0f;
  std::array<float, 3> lift_colour{1.0f, 1.0f, 1.0f};
  float bloom_share = 0.0f;  // clamped to 0..1 in the block; 0 = bloom off
};

// The frame's haze parameters; `on` enables the haze.
struct Haze {
  Mat4 inv_view_proj{};
  std::array<float, 3> eye{};
  bool on = false;
  std::array<float, 3> sun{0.0f, 1.0f, 0.0f};
  float sun_exponent = 1.0f;
  std::array<float, 4> shape{};  // strength, start distance, fade length, vertical fade limit
  std::array<float, 3> colour{};
  std::array<float, 3> sun_colour{};
  std::array<float, 3> veil{};  // display-encoded
  float veil_strength = 0.0f;
};

}  // namespace ov_render::post
