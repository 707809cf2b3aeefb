/*
 * Holds the out-of-line vector and quaternion operations. The quaternion builders take half angles
 * through `sin_cos_f32`, so each angle is reduced once for both values.
 */
#include "ov_anim/math.hpp"

#include "ov_base/math.hpp"

namespace ov_anim {

Vec3 normalize_or_zero(Vec3 a) {
  // The negated test also catches a NaN length, which `l <= 0` would let through to the division.
  const float l = length(a);
  if (!(l > 0.0f)) return {};
  return a * (1.0f / l);
}

float sin_f32(float radians) { return static_cast<float>(ov_base::sin(static_cast<double>(radians))); }
float cos_f32(float radians) { return static_cast<float>(ov_base::cos(static_cast<double>(radians))); }

Quat nlerp_shortest(Quat a, Quat b, float t) {
  // q and -q are the same rotation, so a negative dot means b's negation lies nearer to a.
  const float s = dot(a, b) < 0.0f ? -t : t;
  const float k = 1.0f - t;
  Quat r{a.x * k + b.x * s, a.y * k + b.y * s, a.z * k + b.z * s, a.w * k + b.w * s};
  const float l = std::sqrt(dot(r, r));
  // A zero sum is returned as it is, since dividing would give NaN.
  if (l > 0.0f) r = {r.x / l, r.y / l, r.z / l, r.w / l};
  return r;
}

namespace {

// The sine and cosine of an f32 angle from one reduction, each rounded to f32: the same bits as `sin_f32` and
// `cos_f32` give.
struct SinCosF32 {
  float s, c;
};
SinCosF32 sin_cos_f32(float radians) {
  const ov_base::SinCos sc = ov_base::sin_cos(static_cast<double>(radians));
  return {static_cast<float>(sc.sin), static_cast<float>(sc.cos)};
}

}  // namespace

Quat quat_from_euler_xyz(float x, float y, float z) {
  const auto [sx, cx] = sin_cos_f32(x * 0.5f);
  const auto [sy, cy] = sin_cos_f32(y * 0.5f);
  const auto [sz, cz] = sin_cos_f32(z * 0.5f);
  // With y = z = 0 this reduces to (sx, 0, 0, cx), a plain turn about X.
  return {cz * sx * cy + sz * cx * sy, cz * cx * sy - sz * sx * cy, cz * sx * sy + sz * cx * cy,
          cz * cx * cy - sz * sx * sy};
}

Quat quat_from_axis_angle(Vec3 axis, float radians) {
  const auto [s, c] = sin_cos_f32(radians * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, c};
}

Mat4 translation(Vec3 t) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1}; }

}  // namespace ov_anim
