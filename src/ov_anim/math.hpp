// This file defines the vector, rotation and matrix values every part of the animation library works in, and
// the few operations on them that rigs, clips and palettes share:
//
//   Vec3   three f32, x, y, z (metres, or a direction)
//   Quat   a rotation as a unit quaternion of four f32 stored x, y, z, w; identity (0, 0, 0, 1)
//   Mat4   `ov_assets::model::Mat4`: 16 f32 in four columns (x axis, y axis, z axis, translation), applied to
//          column vectors, so a model file's matrices and an animation palette are the same list type
//
// Axes: Y up, a figure faces -Z and its left is -X. Animation is deterministic: only IEEE additions,
// multiplications, divisions and square roots run in f32 here; sines, cosines and arc functions go through
// ov_base's f64 functions rounded to f32 (the C library's float forms pick a code path by CPU and give other
// bits on other machines).
#pragma once

#include "ov_assets/model/model.hpp"

#include <cmath>
#include <cstdint>

namespace ov_anim {

// A point or direction in metres, in whatever space the caller names.
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// A rotation as a quaternion (x, y, z, w), unit length wherever a rotation is meant.
struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  friend bool operator==(const Quat&, const Quat&) = default;
};

// Column-major 4 × 4: element (row r, column c) at [c * 4 + r].
using Mat4 = ov_assets::model::Mat4;

inline constexpr Mat4 kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
// `a` divided by its length; the zero vector stays zero.
Vec3 normalize_or_zero(Vec3 a);
// Linear mix: a at t = 0, b at t = 1.
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// Sine and cosine of an f32 angle, through ov_base's deterministic f64 functions, rounded to f32.
float sin_f32(float radians);
float cos_f32(float radians);

// The Hamilton product a·b: b's rotation applied first, then a's.
inline Quat operator*(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Quat conjugate(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }
inline float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// `v` turned by the unit quaternion q = (u, w): v·(w² − |u|²) + 2(u·v)u + 2w(u × v).
inline Vec3 rotate(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  return v * (q.w * q.w - dot(u, u)) + u * (2.0f * dot(u, v)) + cross(u, v) * (2.0f * q.w);
}
// Normalised linear mix on the shorter arc: r = a(1 − t) + b·s with s = −t when a·b < 0, else t; r divided by
// its length when that is above 0. The blend of poses, clip frames and crossfades.
Quat nlerp_shortest(Quat a, Quat b, float t);
// The rotation Rx(x)·Ry(y)·Rz(z) (X leftmost, so z acts first) from half-angle sines and cosines: the rotation
// of an Euler angle triple as clip keys and hand-made poses write it.
Quat quat_from_euler_xyz(float x, float y, float z);
// A turn of `radians` about `axis` (unit length for a rotation).
Quat quat_from_axis_angle(Vec3 axis, float radians);
// The rotation whose matrix has the columns x, y, z (orthonormal, right-handed), by the trace method: w first
// when the trace is positive, else from the largest diagonal term. Inline: the beasts' half-way joints and the
// rigs' limbs call it per joint, where passing its three vectors and its result across a call cost more than
// its arithmetic.
inline Quat quat_from_axes(Vec3 x, Vec3 y, Vec3 z) {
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

// a · b: b acts first.
inline Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      out[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * b[c * 4 + 3];
    }
  }
  return out;
}
// The matrix of q scaled by s, with translation t: maps v to t + s·rotate(q, v).
inline Mat4 rotation_scale_translation(Quat q, float s, Vec3 t) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  return {s * (1 - 2 * (y * y + z * z)), s * (2 * (x * y + w * z)), s * (2 * (x * z - w * y)), 0,
          s * (2 * (x * y - w * z)), s * (1 - 2 * (x * x + z * z)), s * (2 * (y * z + w * x)), 0,
          s * (2 * (x * z + w * y)), s * (2 * (y * z - w * x)), s * (1 - 2 * (x * x + y * y)), 0,
          t.x, t.y, t.z, 1};
}
// m · (p, 1) without the w row.
inline Vec3 transform_point(const Mat4& m, Vec3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
// The translation by t.
Mat4 translation(Vec3 t);

// u²(3 − 2u), for u in [0, 1].
inline float smoothstep01(float u) { return u * u * (3.0f - 2.0f * u); }

}  // namespace ov_anim
