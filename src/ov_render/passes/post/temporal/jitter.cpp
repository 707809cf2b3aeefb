/*
 * Works out how many frames the sub-pixel jitter takes to repeat, the offset for a given frame
 * within that period, and the mip bias that goes with the upscaling ratio.
 */
#include "ov_render/passes/post/temporal/jitter.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/core/view.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::temporal {

std::uint32_t jitter_period(float render_scale, float dynamic_floor) {
  if (render_scale > 1.0f) return 0;
  const float least = std::isnan(render_scale) ? dynamic_floor : ov_base::min_num(render_scale, dynamic_floor);
  const double s = ov_base::clamp(static_cast<double>(ov_base::max_num(least, 0.1f)), 0.1, 1.0);
  // A scale of 0.5 gives r = 2 and p = 8 × 4 = 32.
  const double r = 1.0 / s;
  const double p = std::ceil(8.0 * r * r);
  return ov_base::saturating_cast<std::uint32_t>(ov_base::clamp(p, 8.0, 72.0));
}

float mip_bias(std::uint32_t render_width, std::uint32_t display_width, float render_scale) {
  if (render_scale > 1.0f || display_width == 0 || render_width == 0) return 0.0f;
  return static_cast<float>(std::log2(static_cast<double>(render_width) / static_cast<double>(display_width)));
}

std::array<float, 2> jitter_pixels(std::uint32_t frame_counter, std::uint32_t period) {
  if (period == 0) return {0.0f, 0.0f};
  // Adding 1 skips index 0, whose radical inverse is 0 in both bases and would give (−0.5, −0.5).
  const std::uint32_t i = frame_counter % period + 1;
  return {view::radical_inverse(i, 2) - 0.5f, view::radical_inverse(i, 3) - 0.5f};
}

}  // namespace ov_render::temporal
