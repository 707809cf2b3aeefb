/*
 * Derives five clip planes from a matrix and tests boxes against them. A point is inside a plane
 * when its dot product with (x, y, z, 1) is not negative; only the sign is used, so the planes
 * stay unnormalised.
 */
#include "ov_render/view_planes.hpp"

#include "ov_render/mat4.hpp"

namespace ov_render {

std::array<Vec4, 5> view_planes(const Mat4& m) {
  const auto add = [](Vec4 a, Vec4 b, float s) {
    return Vec4{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2], a[3] + s * b[3]};
  };
  const Vec4 r3 = mat4_row(m, 3);
  return {add(r3, mat4_row(m, 0), 1.0f), add(r3, mat4_row(m, 0), -1.0f), add(r3, mat4_row(m, 1), 1.0f),
          add(r3, mat4_row(m, 1), -1.0f), add(r3, mat4_row(m, 2), -1.0f)};
}

bool box_in_planes(std::span<const Vec4> planes, const Vec3& lo, const Vec3& hi) {
  for (const Vec4& p : planes) {
    // Takes the box corner farthest along the plane's normal: if even that one is outside, the
    // whole box is. A box touching the plane (d = 0) stays in.
    const float d = p[3] + p[0] * (p[0] >= 0.0f ? hi[0] : lo[0]) + p[1] * (p[1] >= 0.0f ? hi[1] : lo[1]) +
                    p[2] * (p[2] >= 0.0f ? hi[2] : lo[2]);
    if (d < 0.0f) return false;
  }
  return true;
}

}  // namespace ov_render
