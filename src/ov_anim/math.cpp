#include "ov_anim/math.hpp"

#include "ov_base/math.hpp"

namespace ov_anim {

Vec3 normalize_or_zero(Vec3 a) {
  const float l = length(a);
  if (!(l > 0.0f)) return {};
  return a * (1.0f / l);
}

float sin_f32(float radians) { return static_cast<float>(ov_base::sin(static_cast<double>(radians))); }
float cos_f32(float radians) { return static_cast<float>(ov_base::cos(static_cast<double>(radians))); }

Quat operator*(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 rotate(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  return v * (q.w * q.w - dot(u, u)) + u * (2.0f * dot(u, v)) + cross(u, v) * (2.0f * q.w);
}

Quat nlerp_shortest(Quat a, Quat b, float t) {
  const float s = dot(a, b) < 0.0f ? -t : t;
  const float k = 1.0f - t;
  Quat r{a.x * k + b.x * s, a.y * k + b.y * s, a.z * k + b.z * s, a.w * k + b.w * s};
  const float l = std::sqrt(dot(r, r));
  if (l > 0.0f) r = {r.x / l, r.y / l, r.z / l, r.w / l};
  return r;
}

Quat quat_from_euler_xyz(float x, float y, float z) {
  const float sx = sin_f32(x * 0.5f), cx = cos_f32(x * 0.5f);
  const float sy = sin_f32(y * 0.5f), cy = cos_f32(y * 0.5f);
  const float sz = sin_f32(z * 0.5f), cz = cos_f32(z * 0.5f);
  return {cz * sx * cy + sz * cx * sy, cz * cx * sy - sz * sx * cy, cz * sx * sy + sz * cx * cy,
          cz * cx * cy - sz * sx * sy};
}

Quat quat_from_axis_angle(Vec3 axis, float radians) {
  const float s = sin_f32(radians * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, cos_f32(radians * 0.5f)};
}

Quat quat_from_axes(Vec3 x, Vec3 y, Vec3 z) {
  const float m00 = x.x, m10 = x.y, m20 = x.z;
  const float m01 = y.x, m11 = y.y, m21 = y.z;
  const float m02 = z.x, m12 = z.y, m22 = z.z;
  const float trace = m00 + m11 + m22;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  }
  if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    return {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  }
  if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    return {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  }
  const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
  return {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      out[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * b[c * 4 + 3];
    }
  }
  return out;
}

Mat4 rotation_scale_translation(Quat q, float s, Vec3 t) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  return {s * (1 - 2 * (y * y + z * z)), s * (2 * (x * y + w * z)), s * (2 * (x * z - w * y)), 0,
          s * (2 * (x * y - w * z)), s * (1 - 2 * (x * x + z * z)), s * (2 * (y * z + w * x)), 0,
          s * (2 * (x * z + w * y)), s * (2 * (y * z - w * x)), s * (1 - 2 * (x * x + y * y)), 0,
          t.x, t.y, t.z, 1};
}

Vec3 transform_point(const Mat4& m, Vec3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Mat4 translation(Vec3 t) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1}; }

}  // namespace ov_anim
