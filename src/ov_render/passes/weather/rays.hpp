// This file defines the processor side of the light shafts: when a frame draws them, the size of their two
// reduced targets, their four uniform blocks (one per pass group, differing only in the blur's tap
// spacing), and twins of the shader's two decisions that carry meaning on their own: which sun-shadow
// cascade a march sample reads (and how much it counts), and the depth-aware blur's weights.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace ov_render::rays {

inline constexpr float kReach = 41.4f;   // metres marched at most
inline constexpr float kSteps = 16.0f;
inline constexpr float kSkyDistance = 10000.0f;

struct RaysBlock {
  Vec4 color{};  // sun-ray colour; w the reach
  Vec4 blur{};   // 1 / target width, 1 / target height, tap spacing, steps
  Vec4 size{};   // render width, height; target width, height
};
static_assert(sizeof(RaysBlock) == 48);

// The shafts are drawn when the world passes and their targets exist, the sun shadow maps are drawn this
// frame and the sun-ray colour's largest channel exceeds 0.0001 (never at night).
bool rays_wanted(bool world_ready, bool targets_ready, bool shadows_drawn, const Vec3& sun_rays);

// A target side: max(1, round(side × s)), halves away from zero.
std::uint32_t target_side(std::uint32_t render_side, float scale);

// The blocks of the march and apply (spacing 1) and of the three blurs (2 s, 5 s, 2.5 s).
std::array<RaysBlock, 4> blocks(const Vec3& sun_rays, std::pair<std::uint32_t, std::uint32_t> render,
                                std::pair<std::uint32_t, std::uint32_t> target, float scale);

// A march sample's cascade: cascade 0 while its smallest edge distance exceeds 0.02, else cascade 1; the
// sample counts by smoothstep(0, 0.06, edge) of the cascade used (0 outside it: no light, not known).
struct CascadeTap {
  int cascade = 0;
  float inside = 0.0f;
};
// `s0` and `s1`: the sample in each cascade's clip space (x, y in −1..1, z in 0..1).
CascadeTap cascade_tap(const Vec3& s0, const Vec3& s1);

// One blurred texel from its own (light, distance) and its taps': taps whose distance differs by the
// tolerance (0.15 × distance + 0.3 m) or more weigh nothing; with no weight the texel keeps its light.
float blur_texel(std::array<float, 2> centre, std::span<const std::array<float, 2>> taps);

}  // namespace ov_render::rays
