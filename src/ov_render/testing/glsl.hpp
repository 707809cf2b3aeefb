// This file defines the few GLSL forms the C++ twins of the prelude are written in: vec2, vec3, vec4 with
// their arithmetic, and GLSL's built-ins (mix, clamp, smoothstep, fract, dot, length, normalize, reflect),
// in single precision as the GPU computes them. Only for the twins in `prelude_twin.hpp`.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace ov_render::testing::glsl {

struct vec2 {
  float x = 0, y = 0;
};
struct vec3 {
  float x = 0, y = 0, z = 0;
  vec2 xz() const { return {x, z}; }
};
struct vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  vec3 xyz() const { return {x, y, z}; }
};

// Drops the fourth component, which in the shader blocks' arrays may carry something else.
inline vec3 v3(const std::array<float, 4>& a) { return {a[0], a[1], a[2]}; }
inline vec2 v2(const std::array<float, 4>& a) { return {a[0], a[1]}; }
inline vec4 v4(const std::array<float, 4>& a) { return {a[0], a[1], a[2], a[3]}; }

// `EACH` receives the operator as a token, so one macro per width serves all four operators. They
// work by component, as in GLSL: `a * b` of two vectors is no dot product.
#define OV_GLSL_OPS(T, EACH)                                                      \
  inline T operator+(T a, T b) { return EACH(a, b, +); }                          \
  inline T operator-(T a, T b) { return EACH(a, b, -); }                          \
  inline T operator*(T a, T b) { return EACH(a, b, *); }                          \
  inline T operator/(T a, T b) { return EACH(a, b, /); }
#define OV_EACH2(a, b, op) vec2{a.x op b.x, a.y op b.y}
#define OV_EACH3(a, b, op) vec3{a.x op b.x, a.y op b.y, a.z op b.z}
#define OV_EACH4(a, b, op) vec4{a.x op b.x, a.y op b.y, a.z op b.z, a.w op b.w}
OV_GLSL_OPS(vec2, OV_EACH2)
OV_GLSL_OPS(vec3, OV_EACH3)
OV_GLSL_OPS(vec4, OV_EACH4)
#undef OV_EACH2
#undef OV_EACH3
#undef OV_EACH4
#undef OV_GLSL_OPS

inline vec2 operator*(vec2 a, float s) { return {a.x * s, a.y * s}; }
inline vec2 operator*(float s, vec2 a) { return a * s; }
inline vec2 operator+(vec2 a, float s) { return {a.x + s, a.y + s}; }
inline vec2 operator/(vec2 a, float s) { return {a.x / s, a.y / s}; }
inline vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline vec3 operator*(float s, vec3 a) { return a * s; }
inline vec3 operator/(vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline vec3 operator+(vec3 a, float s) { return {a.x + s, a.y + s, a.z + s}; }
inline vec3 operator+(float s, vec3 a) { return a + s; }
inline vec3 operator-(vec3 a, float s) { return {a.x - s, a.y - s, a.z - s}; }
inline vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
inline vec3 splat(float s) { return {s, s, s}; }

// Rounds towards minus infinity, so −0.25 gives 0.75 and not −0.25.
inline float fract(float x) { return x - std::floor(x); }
// `t` is not clamped, so values outside 0 to 1 extrapolate. This form gives exactly `a` at 0 and
// `b` at 1 for finite inputs.
inline float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }
inline vec3 mix(vec3 a, vec3 b, float t) { return a * (1.0f - t) + b * t; }
inline vec3 mix(vec3 a, vec3 b, vec3 t) { return a * (splat(1.0f) - t) + b * t; }
inline float clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }
// `e0` and `e1` must differ, as their difference is the divisor. From 0 to 2, x = 0.5 gives t =
// 0.25 and a result of 0.15625.
inline float smoothstep(float e0, float e1, float x) {
  const float t = clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
inline float dot(vec2 a, vec2 b) { return a.x * b.x + a.y * b.y; }
inline float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length(vec2 a) { return std::sqrt(dot(a, a)); }
inline float length(vec3 a) { return std::sqrt(dot(a, a)); }
// The vector must not be zero: its length is the divisor, and 0 / 0 gives NaN components.
inline vec3 normalize(vec3 a) { return a / length(a); }
inline vec3 max(vec3 a, vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
inline vec3 min(vec3 a, vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
// `n` must be a unit vector and `i` points towards the surface: (1, −1, 0) on the normal (0, 1, 0)
// has the dot product −1 and leaves as (1, 1, 0).
inline vec3 reflect(vec3 i, vec3 n) { return i - 2.0f * dot(n, i) * n; }
// Order matters: x cross y gives +z, and swapping the arguments flips the sign.
inline vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace ov_render::testing::glsl
