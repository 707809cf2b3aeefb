/*
 * Builds each plane as a sum or difference of matrix rows, so a plane's dot product with a point
 * gives a clip-space margin.
 */
#include "ov_render/core/view_planes.hpp"

#include "ov_base/mat4.hpp"

namespace ov_render {

std::array<Vec4, 5> view_planes(const Mat4& m) {
  const auto add = [](Vec4 a, Vec4 b, float s) {
    return Vec4{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2], a[3] + s * b[3]};
  };
  const Vec4 r3 = ov_base::mat4_row(m, 3);
  // Reversed depth puts near at z = w, hence row 3 minus row 2.
  return {add(r3, ov_base::mat4_row(m, 0), 1.0f), add(r3, ov_base::mat4_row(m, 0), -1.0f),
          add(r3, ov_base::mat4_row(m, 1), 1.0f), add(r3, ov_base::mat4_row(m, 1), -1.0f),
          add(r3, ov_base::mat4_row(m, 2), -1.0f)};
}

}  // namespace ov_render
