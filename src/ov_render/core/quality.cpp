#include "ov_render/face/renderer/quality.hpp"

#include "ov_base/numeric.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace ov_render {
namespace {

// Not finite takes the low bound, +infinity included: an unreadable knob falls to the cheapest setting.
float bounded(float value, float lo, float hi) {
  if (!std::isfinite(value)) return lo;
  return ov_base::min_num(hi, ov_base::max_num(lo, value));
}

// The allowed value nearest to `value`, walking in ascending order and replacing only on a strictly smaller
// difference, so that a tie keeps the smaller value.
template <std::size_t N>
std::uint32_t snapped(std::uint32_t value, const std::array<std::uint32_t, N>& allowed) {
  std::uint32_t best = allowed[0];
  std::uint32_t best_gap = value > best ? value - best : best - value;
  for (const std::uint32_t candidate : allowed) {
    const std::uint32_t gap = value > candidate ? value - candidate : candidate - value;
    if (gap < best_gap) {
      best = candidate;
      best_gap = gap;
    }
  }
  return best;
}

constexpr std::array<std::uint32_t, 4> kShadowSizes{1024, 2048, 3072, 4096};
constexpr std::array<std::uint32_t, 4> kShadowTaps{8, 12, 16, 24};

}  // namespace

RenderQuality clamp_quality(const RenderQuality& q) {
  RenderQuality out;
  out.render_scale = bounded(q.render_scale, 0.1f, 1.5f);
  out.dynamic_floor = bounded(q.dynamic_floor, 0.25f, 1.5f);
  out.shadow_size = snapped(q.shadow_size, kShadowSizes);
  out.shadow_reach = bounded(q.shadow_reach, 0.5f, 1.5f);
  out.view_rings = ov_base::clamp<std::int32_t>(q.view_rings, 4, 12);
  out.cover_reach = bounded(q.cover_reach, 0.5f, 1.5f);
  out.far_reach = bounded(q.far_reach, 0.75f, 2.25f);
  out.cliff_reach = bounded(q.cliff_reach, 0.5f, 2.5f);
  out.wild_density = bounded(q.wild_density, 0.25f, 1.0f);
  out.lod_bias = bounded(q.lod_bias, 0.5f, 2.0f);
  out.cull_px = bounded(q.cull_px, 0.0f, 8.0f);
  out.mirror_scale = bounded(q.mirror_scale, 0.25f, 1.0f);
  out.effects_scale = bounded(q.effects_scale, 0.25f, 1.0f);
  out.particles = bounded(q.particles, 0.25f, 1.0f);
  out.wake_window = bounded(q.wake_window, 0.5f, 1.5f);
  out.shadow_taps = snapped(q.shadow_taps, kShadowTaps);
  out.ao_scale = bounded(q.ao_scale, 0.25f, 1.0f);
  out.ao_slices = ov_base::clamp<std::uint32_t>(q.ao_slices, 1, 8);
  out.shadow_far = q.shadow_far;
  return out;
}

}  // namespace ov_render
