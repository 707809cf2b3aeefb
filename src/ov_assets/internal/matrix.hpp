// This file defines the few 4 × 4 matrix operations the model loader needs: column-major storage, column
// vectors. Private to ov_assets.
#pragma once

#include "ov_assets/model/model.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

namespace ov_assets::internal {

using model::Mat4;
using model::Vec3;
using model::Vec4;

inline constexpr Mat4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a · b: b acts first.
inline Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  }
  return out;
}

// Translation · rotation · scale. The quaternion (x, y, z, w) is divided by its length first; one of length
// zero stands for no rotation.
inline Mat4 from_trs(const Vec3& t, Vec4 q, const Vec3& s) {
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (length == 0.0f) {
    q = {0.0f, 0.0f, 0.0f, 1.0f};
  } else {
    for (float& v : q) v /= length;
  }
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  return {(1 - 2 * (y * y + z * z)) * s[0], 2 * (x * y + z * w) * s[0], 2 * (x * z - y * w) * s[0], 0,
          2 * (x * y - z * w) * s[1], (1 - 2 * (x * x + z * z)) * s[1], 2 * (y * z + x * w) * s[1], 0,
          2 * (x * z + y * w) * s[2], 2 * (y * z - x * w) * s[2], (1 - 2 * (x * x + y * y)) * s[2], 0,
          t[0], t[1], t[2], 1};
}

// m · (p, 1), without the w row.
inline Vec3 transform_point(const Mat4& m, const Vec3& p) {
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// The inverse transpose of the upper 3 × 3 of a matrix, row-major, as cofactors over the determinant: a
// mirroring matrix keeps its normals pointing outward. Singular matrices give non-finite entries.
struct NormalMatrix {
  std::array<float, 9> m;  // row-major

  explicit NormalMatrix(const Mat4& a) {
    const auto e = [&](int r, int c) { return a[c * 4 + r]; };
    const float c00 = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
    const float c01 = e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2);
    const float c02 = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
    const float c10 = e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2);
    const float c11 = e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0);
    const float c12 = e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1);
    const float c20 = e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1);
    const float c21 = e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2);
    const float c22 = e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0);
    const float det = e(0, 0) * c00 + e(0, 1) * c01 + e(0, 2) * c02;
    m = {c00 / det, c01 / det, c02 / det, c10 / det, c11 / det, c12 / det, c20 / det, c21 / det, c22 / det};
  }

  // Transforms each normal and scales it to unit length; one whose length has no finite reciprocal above
  // zero becomes (0, 1, 0). Normals go through in blocks split into x, y and z rows, so that the square
  // roots and divisions run on vector lanes (points of three floats defeat the vectoriser otherwise).
  void apply(std::span<Vec3> normals) const {
    constexpr std::size_t kBlock = 16;
    std::size_t at = 0;
    for (; at + kBlock <= normals.size(); at += kBlock) apply_block<kBlock>(normals.data() + at);
    for (; at < normals.size(); ++at) apply_block<1>(normals.data() + at);
  }

 private:
  template <std::size_t B>
  void apply_block(Vec3* n) const {
    float x[B], y[B], z[B], r[B];
    for (std::size_t j = 0; j < B; ++j) {
      x[j] = m[0] * n[j][0] + m[1] * n[j][1] + m[2] * n[j][2];
      y[j] = m[3] * n[j][0] + m[4] * n[j][1] + m[5] * n[j][2];
      z[j] = m[6] * n[j][0] + m[7] * n[j][1] + m[8] * n[j][2];
    }
    for (std::size_t j = 0; j < B; ++j) r[j] = 1.0f / std::sqrt(x[j] * x[j] + y[j] * y[j] + z[j] * z[j]);
    for (std::size_t j = 0; j < B; ++j) {
      // False for NaN and infinity as well as for zero.
      const bool usable = r[j] > 0.0f && r[j] <= std::numeric_limits<float>::max();
      n[j][0] = usable ? x[j] * r[j] : 0.0f;
      n[j][1] = usable ? y[j] * r[j] : 1.0f;
      n[j][2] = usable ? z[j] * r[j] : 0.0f;
    }
  }
};

}  // namespace ov_assets::internal
