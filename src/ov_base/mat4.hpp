// This file defines the few 4 × 4 matrix operations the renderer's views and shadow plans and the writers of
// posed models need on the processor side: column-major storage (element (column c, row r) at c * 4 + r),
// column vectors, so `a · b` applies b first. `Mat4` and `Vec4` are the plain arrays every record of the
// renderer and of the model format is written in, so the operations take those records as they are.
#pragma once

#include <array>

namespace ov_base {

using Vec4 = std::array<float, 4>;
// Column-major: columns 0 to 3, four floats each.
using Mat4 = std::array<float, 16>;

inline constexpr Mat4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a · b.
Mat4 mat4_multiply(const Mat4& a, const Mat4& b);
// m · v.
Vec4 mat4_apply(const Mat4& m, const Vec4& v);
// The inverse by cofactors; all zeros when the determinant is 0.
Mat4 mat4_inverse(const Mat4& m);
// Row r of m as a vector (the r-th element of each column).
Vec4 mat4_row(const Mat4& m, int r);

}  // namespace ov_base
