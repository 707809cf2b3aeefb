/*
 * Works out, without touching the GPU, the numbers a frame of light shafts runs on: whether to
 * draw, how large the targets are and what the uniform blocks hold. No state is kept between
 * calls. The cascade choice and the blur weights repeat the shader's arithmetic, so a change on
 * one side has to be made on the other.
 */
#include "ov_render/passes/weather/rays.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::rays {
namespace {

float rays_smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// The distance to the nearest face of the cascade's box, with x and y brought to 0..1 first;
// negative outside.
float edge_of(const Vec3& s) {
  const float u = 0.5f * s[0] + 0.5f;
  const float v = 0.5f - 0.5f * s[1];
  return std::min({u, v, 1.0f - u, 1.0f - v, s[2], 1.0f - s[2]});
}

}  // namespace

bool rays_wanted(bool world_ready, bool targets_ready, bool shadows_drawn, const Vec3& sun_rays) {
  const float most = std::max({sun_rays[0], sun_rays[1], sun_rays[2]});
  return world_ready && targets_ready && shadows_drawn && most > 0.0001f;
}

std::uint32_t target_side(std::uint32_t render_side, float scale) {
  // A side of 5 at scale 0.5 gives 2.5, so 3. A side of 0 still gives 1, which keeps 1 / width in
  // `blocks` finite.
  const double side = ov_base::round_half_away(static_cast<double>(render_side) * static_cast<double>(scale));
  return std::max(ov_base::saturating_cast<std::uint32_t>(side), 1u);
}

std::array<RaysBlock, 4> blocks(const Vec3& sun_rays, std::pair<std::uint32_t, std::uint32_t> render,
                                std::pair<std::uint32_t, std::uint32_t> target, float scale) {
  const std::array<float, 4> spacing = {1.0f, 2.0f * scale, 5.0f * scale, 2.5f * scale};
  std::array<RaysBlock, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    out[i].color = {sun_rays[0], sun_rays[1], sun_rays[2], kReach};
    out[i].blur = {1.0f / static_cast<float>(target.first), 1.0f / static_cast<float>(target.second), spacing[i], kSteps};
    out[i].size = {static_cast<float>(render.first), static_cast<float>(render.second), static_cast<float>(target.first),
                   static_cast<float>(target.second)};
  }
  return out;
}

CascadeTap cascade_tap(const Vec3& s0, const Vec3& s1) {
  const float e0 = edge_of(s0);
  // An edge of 0.03 stays in cascade 0 and counts 0.5, even where cascade 1 holds the point fully.
  if (e0 > 0.02f) return {0, rays_smoothstep(0.0f, 0.06f, e0)};
  return {1, rays_smoothstep(0.0f, 0.06f, edge_of(s1))};
}

float blur_texel(std::array<float, 2> centre, std::span<const std::array<float, 2>> taps) {
  const float tolerance = 0.15f * centre[1] + 0.3f;
  float sum = 0.0f, weights = 0.0f;
  for (const auto& t : taps) {
    // At distance 10 the tolerance is 1.8, so a tap at 10.9 weighs 0.5.
    const float w = std::max(0.0f, 1.0f - std::abs(t[1] - centre[1]) / tolerance);
    sum += t[0] * w;
    weights += w;
  }
  return weights > 0.0f ? sum / weights : centre[0];
}

}  // namespace ov_render::rays
