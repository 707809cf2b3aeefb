// This file defines the 64-bit vector arithmetic that settling, warping and construction share. Every
// operation is written out in a fixed order (no fused multiply-add: the build sets -ffp-contract=off), so the
// same inputs give the same bits on every machine.
#pragma once

#include "ov_base/fatal.hpp"

#include <array>
#include <cmath>
#include <cstddef>

namespace ov_buildings::internal {

// A point or direction in 64-bit floats.
struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;

  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
  friend Vec3 operator/(Vec3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
  friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }

// The vector scaled to unit length; a vector of length 0 (or NaN) is returned as it is.
inline Vec3 normalize_or_self(Vec3 a) {
  const double len = length(a);
  return len > 0 ? a / len : a;
}

inline Vec3 to_vec3(const std::array<float, 3>& p) {
  return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}
inline Vec3 to_vec3(const std::array<double, 3>& p) { return {p[0], p[1], p[2]}; }
inline std::array<double, 3> to_array(Vec3 v) { return {v.x, v.y, v.z}; }
inline std::array<float, 3> to_f32(Vec3 v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// A 3×4 row-major affine transform in 64 bits: rows of x, y, z coefficients and a translation.
struct Affine {
  std::array<double, 12> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

  static Affine from_f32(const std::array<float, 12>& source) {
    Affine a;
    for (std::size_t i = 0; i < 12; ++i) a.m[i] = static_cast<double>(source[i]);
    return a;
  }

  Vec3 apply(Vec3 p) const {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
  }
};

// Index into a list that the decoder has already checked; an index out of range is a broken invariant.
template <class List>
const auto& checked_at(const List& list, std::size_t index) {
  if (index >= list.size()) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}", list.size(), index);
  }
  return list[index];
}

}  // namespace ov_buildings::internal
