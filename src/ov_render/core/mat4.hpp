// This file defines the few 4 × 4 matrix operations the renderer's processor side needs for views and shadow
// plans: column-major storage (element (column c, row r) at c * 4 + r), column vectors, so `a · b` applies b
// first. The record types are `shader_blocks.hpp`'s, which the GPU reads as they are.
#pragma once

#include "ov_render/core/shader_blocks.hpp"

namespace ov_render {

inline constexpr Mat4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a · b.
Mat4 mat4_multiply(const Mat4& a, const Mat4& b);
// m · v.
Vec4 mat4_apply(const Mat4& m, const Vec4& v);
// The inverse by cofactors; all zeros when the determinant is 0.
Mat4 mat4_inverse(const Mat4& m);
// Row r of m as a vector (the r-th element of each column).
Vec4 mat4_row(const Mat4& m, int r);

}  // namespace ov_render
