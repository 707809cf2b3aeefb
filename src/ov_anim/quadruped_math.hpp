// This file holds the small scalar helpers the four-legged animals' motion shares: smoothstep on a clamped
// input, the exponential follow, angle wrapping, the ground height with a fallback and the critically damped
// spring of a (value, velocity) pair. All go through ov_base's deterministic functions.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"
#include "ov_base/math.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ov_anim::quadruped {

inline constexpr float kPi = static_cast<float>(ov_base::kPi);
inline constexpr float kTwoPi = static_cast<float>(ov_base::kTwoPi);

inline float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
// c²(3 − 2c) with c = clamp01(x).
inline float ss(float x) { return smoothstep01(clamp01(x)); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float exp_f32(float x) { return static_cast<float>(ov_base::exp(static_cast<double>(x))); }
inline float atan2_f32(float y, float x) {
  return static_cast<float>(ov_base::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float acos_f32(float x) { return static_cast<float>(ov_base::acos(static_cast<double>(x))); }
// 1 − e^(−rate·dt): the share of the way an exponential follow moves in one step.
inline float follow(float rate, float dt) { return 1.0f - exp_f32(-rate * dt); }
// x moves toward target by the share of `follow`.
inline void approach(float& x, float target, float rate, float dt) { x += (target - x) * follow(rate, dt); }
// The angle brought into [−π, π]: the floating remainder by 2π, then one correction by ±2π.
inline float wrap(float a) {
  float r = std::fmod(a, kTwoPi);
  if (r > kPi) r -= kTwoPi;
  if (r < -kPi) r += kTwoPi;
  return r;
}
inline float height_or(const GroundQuery* ground, float x, float z, float fallback) {
  return ground != nullptr ? ground->height_at(x, z) : fallback;
}
// The critically damped spring toward `target` with rate ω.
inline void spring(SpringState& s, float target, float omega, float dt) { s = spring_step(s, target, omega, dt); }
// A stiff spring toward `target` (stiffness k, damping c, outside acceleration g), in two sub-steps when dt is
// above 0.02 s, else one.
inline void stiff_spring(SpringState& s, float target, float k, float c, float g, float dt) {
  const int n = dt > 0.02f ? 2 : 1;
  const float h = dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    s.v += h * (k * (target - s.x) - c * s.v + g);
    s.x += h * s.v;
  }
}
// floor(x) as an integer; 0 when it is not finite or out of the type's range.
inline std::int32_t floor_i32(double x) {
  const double f = std::floor(x);
  return (f >= -2147483648.0 && f < 2147483648.0) ? static_cast<std::int32_t>(f) : 0;
}
inline std::int64_t floor_i64(double x) {
  const double f = std::floor(x);
  return (f >= -9.2e18 && f < 9.2e18) ? static_cast<std::int64_t>(f) : 0;
}
// The general inverse of a 4 × 4 matrix (cofactors over the determinant); the identity when it is singular.
Mat4 inverse(const Mat4& m);
// x where it is finite, else `fallback`.
inline float finite_or(float x, float fallback) { return std::isfinite(x) ? x : fallback; }

}  // namespace ov_anim::quadruped
