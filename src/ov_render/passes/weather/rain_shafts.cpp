/*
 * Caps the shaft count at `kShafts` and fades a shaft in and out by its distance.
 */
#include "ov_render/face/weather/rain_shafts.hpp"

#include <algorithm>

namespace ov_render::rain_shafts {
namespace {

float shaft_smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void set_count(ShaftsState& state, std::uint32_t count) { state.count = std::min(count, kShafts); }

// The product is 1 from 2880 to 18200 and 0 at `kNear` and `kFar`.
float distance_fade(float distance) {
  return shaft_smoothstep(kNear, 2880.0f, distance) * (1.0f - shaft_smoothstep(18200.0f, kFar, distance));
}

}  // namespace ov_render::rain_shafts
