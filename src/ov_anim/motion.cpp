/*
 * Implements the spring step and the value noise, where `noise` blends two `hash` values.
 */
#include "ov_anim/motion.hpp"

#include "ov_anim/math.hpp"
#include "ov_base/math.hpp"

#include <cmath>

namespace ov_anim {

SpringState spring_step(SpringState s, float target, float omega, float dt) {
  const float d = s.x - target;
  // This is the closed-form solution, not an Euler step, so a long dt doesn't make it diverge. At
  // dt 0, e is 1 and the state comes back up to rounding.
  const float b = s.v + omega * d;
  const auto e = static_cast<float>(ov_base::exp(static_cast<double>(-omega * dt)));
  return {target + (d + b * dt) * e, (s.v - omega * b * dt) * e};
}

float hash(std::int32_t n, std::uint32_t salt) {
  std::uint32_t x = (static_cast<std::uint32_t>(n) * 0x9E3779B1u) ^ salt;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return static_cast<float>(static_cast<double>(x) * 0x1p-32);
}

float noise(float t, std::uint32_t salt) {
  const float f = std::floor(t);
  // Outside the i32 range the floor has no integer of its own: read it as 0, as a non-finite floor is.
  const bool usable = std::isfinite(f) && f >= -2147483648.0f && f < 2147483648.0f;
  const std::int32_t n = usable ? static_cast<std::int32_t>(f) : 0;
  const float u = usable ? t - f : 0.0f;
  const float a = 2.0f * hash(n, salt) - 1.0f;
  const float b = 2.0f * hash(static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u), salt) - 1.0f;
  // At u = 1 this reaches b, the next cell's a, so cells join without a jump.
  return a + (b - a) * smoothstep01(u);
}

}  // namespace ov_anim
