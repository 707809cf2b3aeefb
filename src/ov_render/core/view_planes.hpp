// This file defines the culling planes of a view the world passes share: the five planes of a reversed-depth
// view-projection matrix (left, right, bottom, top, near; no far plane) and the box test against planes.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"

#include <array>
#include <span>

namespace ov_render {

// Planes (normal, distance): a point p is inside when dot(normal, p) + distance ≥ 0.
std::array<Vec4, 5> view_planes(const Mat4& view_proj);

// True when the box [lo, hi] is inside every plane: the corner furthest along each normal is not behind it.
// Inline: the per-frame culls call it for thousands of boxes.
inline bool box_in_planes(std::span<const Vec4> planes, const Vec3& lo, const Vec3& hi) {
  for (const Vec4& p : planes) {
    const float d = p[3] + p[0] * (p[0] >= 0.0f ? hi[0] : lo[0]) + p[1] * (p[1] >= 0.0f ? hi[1] : lo[1]) +
                    p[2] * (p[2] >= 0.0f ? hi[2] : lo[2]);
    if (d < 0.0f) return false;
  }
  return true;
}

}  // namespace ov_render
