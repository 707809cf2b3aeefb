/*
 * Turns a distance into a gain by one of three laws, and moves mix parameters toward optional
 * targets. Both functions work on their arguments alone and keep no state.
 */
#include "ov_audio/distance.hpp"

#include <algorithm>
#include <cmath>

namespace ov_audio::distance {
namespace {

// Lower bound first, then the upper; a maximum below the reference acts as the reference.
float clamp_distance(float d, float lo, float hi) { return std::min(std::max(d, lo), hi); }

}  // namespace

float distance_gain(const DistanceModel& law, float d) {
  const float r = law.reference;
  // Only NaN differs from itself.
  if (r != r) return 0.0f;
  const float k = law.rolloff;
  switch (law.model) {
    case 0: {
      const float c = clamp_distance(d, r, std::max(law.maximum, r));
      return r / (r + k * (c - r));
    }
    case 1: {
      // The extra 0.001 keeps the divisor above zero when the maximum equals the reference.
      const float hi = std::max(law.maximum, r + 0.001f);
      const float c = clamp_distance(d, r, hi);
      return 1.0f - std::min(k, 1.0f) * (c - r) / (hi - r);
    }
    default: {
      const float c = clamp_distance(d, r, std::max(law.maximum, r));
      return std::pow(c / std::max(r, 0.001f), -k);
    }
  }
}

float blend_mix(const MixOverrides& overrides, MixParams& params, float x) {
  // The negated test also turns away a NaN factor.
  if (!(x > 0.0f)) return 0.0f;
  float last = 0.0f;
  for (std::size_t k = 0; k < overrides.size(); ++k) {
    if (!overrides[k]) continue;
    // Override 20 moves parameter 32 mod 26 = 6.
    float& p = params[(k + 12) % 26];
    p = p + (*overrides[k] - p) * x;
    last = p;
  }
  return last;
}

}  // namespace ov_audio::distance
