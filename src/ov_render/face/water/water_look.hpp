// This file defines what the water pass takes of the presenters each frame as plain data: the water's look
// (`WaterLook`, which the water sync sets from the sky and the weather) and the waves block the boats' sync
// writes (`WavesBlock`). The water pass draws with them (`water_pass.hpp`); nothing here touches the GPU.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>

namespace ov_render::water {

// What the water looks like this frame, set by the water sync step from the sky and the weather.
struct WaterLook {
  Vec3 deep{0.012f, 0.075f, 0.1f};
  Vec3 shallow{0.03f, 0.16f, 0.17f};
  Vec3 foam{0.55f, 0.69f, 0.72f};
  float clarity = 1.0f;
  float mirror = 1.0f;  // mirror strength: 1 full reflection
  float day = 1.0f;
  float rain = 0.0f;
  float tint = 0.0f;  // between the two absorption sets
  Vec3 glint{1.0f, 1.0f, 1.0f};
  Vec3 glint_dir{0.408248f, 0.816497f, 0.408248f};
  Vec3 reflect_light{1.5f, 1.5f, 1.5f};
  float mirror_scale = 0.5f;  // the mirror targets' size factor
};

// The waves block "water waves", written by the boats' sync step.
struct WavesBlock {
  std::array<Vec4, 4> runs{};  // direction x, direction z, wave number, phase
  Vec4 shares{};
  Vec4 misc{};  // x default amplitude, y lake entries (at most 16)
  std::array<Vec4, 32> lakes{};
};
static_assert(sizeof(WavesBlock) == 608);

}  // namespace ov_render::water
