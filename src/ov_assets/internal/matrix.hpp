// This file defines the few 4 × 4 matrix operations the model loader needs: column-major storage, column
// vectors. Private to ov_assets.
#pragma once

#include "ov_assets/model/model.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <xmmintrin.h>
#endif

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

#if defined(__SSE2__)
// Four points of three floats as x, y and z lanes.
struct Lanes {
  __m128 x, y, z;
};

// Four points, twelve floats from `f` (x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3), into lanes:
// x = a0 a3 b2 c1, y = a1 b0 b3 c2, z = a2 b1 c0 c3.
inline Lanes split_four(const float* f) {
  const __m128 a = _mm_loadu_ps(f);
  const __m128 b = _mm_loadu_ps(f + 4);
  const __m128 c = _mm_loadu_ps(f + 8);
  return {_mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0)),
          _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                         _MM_SHUFFLE(2, 0, 2, 0)),
          _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                         _MM_SHUFFLE(2, 0, 2, 0))};
}

// The lanes back to x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
inline void join_four(float* f, const Lanes& n) {
  _mm_storeu_ps(f, _mm_shuffle_ps(_mm_shuffle_ps(n.x, n.y, _MM_SHUFFLE(0, 0, 0, 0)),
                                  _mm_shuffle_ps(n.z, n.x, _MM_SHUFFLE(1, 1, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0)));
  _mm_storeu_ps(f + 4, _mm_shuffle_ps(_mm_shuffle_ps(n.y, n.z, _MM_SHUFFLE(1, 1, 1, 1)),
                                      _mm_shuffle_ps(n.x, n.y, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0)));
  _mm_storeu_ps(f + 8, _mm_shuffle_ps(_mm_shuffle_ps(n.z, n.x, _MM_SHUFFLE(3, 3, 2, 2)),
                                      _mm_shuffle_ps(n.y, n.z, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
}
#endif

#if defined(__x86_64__)
// `transform_points` eight at a time on processors with 256-bit lanes; gives how many it did (a multiple of eight).
__attribute__((target("avx"))) inline std::size_t transform_eights(const Mat4& m, std::span<Vec3> points) {
  __m256 c[16];
  for (int i = 0; i < 16; ++i) c[i] = _mm256_set1_ps(m[i]);
  std::size_t at = 0;
  for (; at + 8 <= points.size(); at += 8) {
    float* f = points[at].data();
    const Lanes low = split_four(f);
    const Lanes high = split_four(f + 12);
    const __m256 px = _mm256_set_m128(high.x, low.x);
    const __m256 py = _mm256_set_m128(high.y, low.y);
    const __m256 pz = _mm256_set_m128(high.z, low.z);
    // Written out: a lambda here would not take the function's 256-bit target.
    const __m256 x = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c[0], px), _mm256_mul_ps(c[4], py)), _mm256_mul_ps(c[8], pz)), c[12]);
    const __m256 y = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c[1], px), _mm256_mul_ps(c[5], py)), _mm256_mul_ps(c[9], pz)), c[13]);
    const __m256 z = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c[2], px), _mm256_mul_ps(c[6], py)), _mm256_mul_ps(c[10], pz)),
        c[14]);
    join_four(f, {_mm256_castps256_ps128(x), _mm256_castps256_ps128(y), _mm256_castps256_ps128(z)});
    join_four(f + 12, {_mm256_extractf128_ps(x, 1), _mm256_extractf128_ps(y, 1), _mm256_extractf128_ps(z, 1)});
  }
  return at;
}
#endif

// m · (p, 1) for every point, in place. Points go through four or eight at a time in x, y and z lanes, each
// lane with the steps of `transform_point` in its order (no fused multiply-adds), so the results are the same
// bits as one at a time.
inline void transform_points(const Mat4& m, std::span<Vec3> points) {
  std::size_t at = 0;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx")) at = transform_eights(m, points);
#endif
#if defined(__SSE2__)
  for (; at + 4 <= points.size(); at += 4) {
    float* f = points[at].data();
    const Lanes p = split_four(f);
    const auto row = [&](int r) {
      return _mm_add_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[r]), p.x), _mm_mul_ps(_mm_set1_ps(m[4 + r]), p.y)),
                     _mm_mul_ps(_mm_set1_ps(m[8 + r]), p.z)),
          _mm_set1_ps(m[12 + r]));
    };
    join_four(f, {row(0), row(1), row(2)});
  }
#endif
  for (; at < points.size(); ++at) points[at] = transform_point(m, points[at]);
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
  // zero becomes (0, 1, 0). Normals go through four or eight at a time split into x, y and z lanes, so that
  // the square roots and divisions run on vector lanes; each lane does the scalar steps in the scalar order
  // (no fused multiply-adds), and square roots and divisions round exactly, so the results are the same bits
  // as one at a time on every path.
  void apply(std::span<Vec3> normals) const {
    std::size_t at = 0;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx")) at = apply_eights(normals);
#endif
#if defined(__SSE2__)
    for (; at + 4 <= normals.size(); at += 4) apply_four(normals[at].data());
#endif
    for (; at < normals.size(); ++at) apply_one(normals[at]);
  }

 private:
  void apply_one(Vec3& n) const {
    const float x = m[0] * n[0] + m[1] * n[1] + m[2] * n[2];
    const float y = m[3] * n[0] + m[4] * n[1] + m[5] * n[2];
    const float z = m[6] * n[0] + m[7] * n[1] + m[8] * n[2];
    const float r = 1.0f / std::sqrt(x * x + y * y + z * z);
    // False for NaN and infinity as well as for zero.
    const bool usable = r > 0.0f && r <= std::numeric_limits<float>::max();
    n = usable ? Vec3{x * r, y * r, z * r} : Vec3{0.0f, 1.0f, 0.0f};
  }

#if defined(__SSE2__)
  void apply_four(float* f) const {
    const Lanes n = split_four(f);
    const auto row = [&](int r) {
      return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[3 * r]), n.x), _mm_mul_ps(_mm_set1_ps(m[3 * r + 1]), n.y)),
                        _mm_mul_ps(_mm_set1_ps(m[3 * r + 2]), n.z));
    };
    const __m128 x = row(0);
    const __m128 y = row(1);
    const __m128 z = row(2);
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 r = _mm_div_ps(one, length);
    // Compares are false for NaN, like the scalar test.
    const __m128 usable =
        _mm_and_ps(_mm_cmpgt_ps(r, _mm_setzero_ps()), _mm_cmple_ps(r, _mm_set1_ps(std::numeric_limits<float>::max())));
    join_four(f, {_mm_and_ps(usable, _mm_mul_ps(x, r)),
                  _mm_or_ps(_mm_and_ps(usable, _mm_mul_ps(y, r)), _mm_andnot_ps(usable, one)),
                  _mm_and_ps(usable, _mm_mul_ps(z, r))});
  }
#endif

#if defined(__x86_64__)
  // The normals eight at a time on processors with 256-bit lanes, the steps of `apply_four` twice as wide;
  // gives how many it did (a multiple of eight).
  __attribute__((target("avx"))) std::size_t apply_eights(std::span<Vec3> normals) const {
    const __m256 m0 = _mm256_set1_ps(m[0]), m1 = _mm256_set1_ps(m[1]), m2 = _mm256_set1_ps(m[2]);
    const __m256 m3 = _mm256_set1_ps(m[3]), m4 = _mm256_set1_ps(m[4]), m5 = _mm256_set1_ps(m[5]);
    const __m256 m6 = _mm256_set1_ps(m[6]), m7 = _mm256_set1_ps(m[7]), m8 = _mm256_set1_ps(m[8]);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 largest = _mm256_set1_ps(std::numeric_limits<float>::max());
    std::size_t at = 0;
    for (; at + 8 <= normals.size(); at += 8) {
      float* f = normals[at].data();
      const Lanes low = split_four(f);
      const Lanes high = split_four(f + 12);
      const __m256 nx = _mm256_set_m128(high.x, low.x);
      const __m256 ny = _mm256_set_m128(high.y, low.y);
      const __m256 nz = _mm256_set_m128(high.z, low.z);
      const __m256 x =
          _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m0, nx), _mm256_mul_ps(m1, ny)), _mm256_mul_ps(m2, nz));
      const __m256 y =
          _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m3, nx), _mm256_mul_ps(m4, ny)), _mm256_mul_ps(m5, nz));
      const __m256 z =
          _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m6, nx), _mm256_mul_ps(m7, ny)), _mm256_mul_ps(m8, nz));
      const __m256 length =
          _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z)));
      const __m256 r = _mm256_div_ps(one, length);
      // Ordered compares: false for NaN, like the scalar test.
      const __m256 usable = _mm256_and_ps(_mm256_cmp_ps(r, zero, _CMP_GT_OQ), _mm256_cmp_ps(r, largest, _CMP_LE_OQ));
      const __m256 ox = _mm256_and_ps(usable, _mm256_mul_ps(x, r));
      const __m256 oy = _mm256_or_ps(_mm256_and_ps(usable, _mm256_mul_ps(y, r)), _mm256_andnot_ps(usable, one));
      const __m256 oz = _mm256_and_ps(usable, _mm256_mul_ps(z, r));
      join_four(f, {_mm256_castps256_ps128(ox), _mm256_castps256_ps128(oy), _mm256_castps256_ps128(oz)});
      join_four(f + 12, {_mm256_extractf128_ps(ox, 1), _mm256_extractf128_ps(oy, 1), _mm256_extractf128_ps(oz, 1)});
    }
    return at;
  }
#endif
};

}  // namespace ov_assets::internal
