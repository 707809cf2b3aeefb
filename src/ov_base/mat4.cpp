/*
 * Multiplies, applies and inverts 4 × 4 matrices held as flat arrays, where an index step of 4
 * moves along a row and a step of 1 moves down a column. The product is built from the
 * matrix-vector form, while the inverse works on the sixteen elements directly.
 */
#include "ov_base/mat4.hpp"

namespace ov_base {

Mat4 mat4_multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    const Vec4 column = {b[c * 4 + 0], b[c * 4 + 1], b[c * 4 + 2], b[c * 4 + 3]};
    // Column c of the product is a applied to column c of b, which is why b acts first on a
    // vector.
    const Vec4 mapped = mat4_apply(a, column);
    for (int r = 0; r < 4; ++r) out[c * 4 + r] = mapped[r];
  }
  return out;
}

Vec4 mat4_apply(const Mat4& m, const Vec4& v) {
  Vec4 out{};
  for (int r = 0; r < 4; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
  return out;
}

Vec4 mat4_row(const Mat4& m, int r) { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }

Mat4 mat4_inverse(const Mat4& m) {
  // The adjugate over the determinant, in the usual expansion by 2 × 2 minors of the upper and lower halves.
  const float a00 = m[0], a01 = m[1], a02 = m[2], a03 = m[3];
  // The names read the storage row by row, as the transpose. Since the inverse of a transpose is
  // the transpose of the inverse, writing the result in the same order gives the column-major
  // inverse.
  const float a10 = m[4], a11 = m[5], a12 = m[6], a13 = m[7];
  const float a20 = m[8], a21 = m[9], a22 = m[10], a23 = m[11];
  const float a30 = m[12], a31 = m[13], a32 = m[14], a33 = m[15];
  const float b00 = a00 * a11 - a01 * a10, b01 = a00 * a12 - a02 * a10, b02 = a00 * a13 - a03 * a10;
  const float b03 = a01 * a12 - a02 * a11, b04 = a01 * a13 - a03 * a11, b05 = a02 * a13 - a03 * a12;
  const float b06 = a20 * a31 - a21 * a30, b07 = a20 * a32 - a22 * a30, b08 = a20 * a33 - a23 * a30;
  const float b09 = a21 * a32 - a22 * a31, b10 = a21 * a33 - a23 * a31, b11 = a22 * a33 - a23 * a32;
  // Each minor of the first half is paired with the complementary one of the second. For the
  // diagonal 2, 2, 2, 1, b00 = 4 and b11 = 2 give 8, and the first element becomes 2 * 2 / 8 =
  // 0.5.
  const float det = b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
  if (det == 0.0f) return Mat4{};
  const float k = 1.0f / det;
  return {(a11 * b11 - a12 * b10 + a13 * b09) * k, (a02 * b10 - a01 * b11 - a03 * b09) * k,
          (a31 * b05 - a32 * b04 + a33 * b03) * k, (a22 * b04 - a21 * b05 - a23 * b03) * k,
          (a12 * b08 - a10 * b11 - a13 * b07) * k, (a00 * b11 - a02 * b08 + a03 * b07) * k,
          (a32 * b02 - a30 * b05 - a33 * b01) * k, (a20 * b05 - a22 * b02 + a23 * b01) * k,
          (a10 * b10 - a11 * b08 + a13 * b06) * k, (a01 * b08 - a00 * b10 - a03 * b06) * k,
          (a30 * b04 - a31 * b02 + a33 * b00) * k, (a21 * b02 - a20 * b04 - a23 * b00) * k,
          (a11 * b07 - a10 * b09 - a12 * b06) * k, (a00 * b09 - a01 * b07 + a02 * b06) * k,
          (a31 * b01 - a30 * b03 - a32 * b00) * k, (a20 * b03 - a21 * b01 + a22 * b00) * k};
}

}  // namespace ov_base
