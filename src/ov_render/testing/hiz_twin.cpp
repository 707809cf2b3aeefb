/*
 * Builds a depth pyramid on the CPU and tests bounding boxes against it. Depth is reversed here: a
 * larger z / w is nearer, so the minimum kept in each texel is the farthest surface below it.
 * `min_pyramid` chains `reduce`, each level made from the one before, and `occluded` reads four
 * texels of a single level. The record from `cull_record` ties the two together, since its size,
 * margin and last level index must describe the pyramid that is passed along with it.
 */
#include "ov_render/testing/hiz_twin.hpp"

#include "ov_base/mat4.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::testing {

namespace {

// The level of `dims` made from `source`, each texel the minimum of the 2 × 2 block clamped to the source.
TwinLevel reduce(const std::vector<float>& source, std::uint32_t source_width, std::uint32_t source_height,
                 std::uint32_t width, std::uint32_t height) {
  // Both source sides must be at least 1, because the clamps below subtract 1 from unsigned
  // values. With a source width of 5, x = 2 asks for columns 4 and 5 and reads column 4 twice.
  TwinLevel level{width, height, std::vector<float>(std::size_t{width} * height)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      float least = 3.0e38f;
      for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t sx = std::min(2 * x + (k & 1), source_width - 1);
        const std::uint32_t sy = std::min(2 * y + (k >> 1), source_height - 1);
        least = std::min(least, source[std::size_t{sy} * source_width + sx]);
      }
      level.texels[std::size_t{y} * width + x] = least;
    }
  }
  return level;
}

}  // namespace

std::vector<TwinLevel> min_pyramid(const std::vector<float>& depth, std::uint32_t width, std::uint32_t height) {
  std::vector<TwinLevel> levels;
  const std::uint32_t count = hiz::level_count(width, height);
  for (std::uint32_t level = 0; level < count; ++level) {
    const auto [w, h] = hiz::level_dims(width, height, level);
    if (level == 0) {
      // Level 0 is already a reduction of the depth picture, not a copy of it, which is why
      // `occluded` shifts pixels by level + 1.
      levels.push_back(reduce(depth, width, height, w, h));
    } else {
      // The reference is last read inside `reduce`, which finishes before `push_back` may move the
      // vector's elements.
      const TwinLevel& previous = levels.back();
      levels.push_back(reduce(previous.texels, previous.width, previous.height, w, h));
    }
  }
  return levels;
}

bool occluded(const hiz::CullRecord& cull, const std::vector<TwinLevel>& pyramid, const Vec3& centre, float radius) {
  float lo_x = 3.0e38f, lo_y = 3.0e38f, hi_x = -3.0e38f, hi_y = -3.0e38f, near = -3.0e38f;
  for (int k = 0; k < 8; ++k) {
    // The bits of k pick the corner's signs: k = 5 gives +right, −up, +fwd.
    const float s[3] = {(k & 1) != 0 ? 1.0f : -1.0f, (k & 2) != 0 ? 1.0f : -1.0f, (k & 4) != 0 ? 1.0f : -1.0f};
    Vec4 p{0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) {
      p[i] = centre[i] + radius * (s[0] * cull.right[i] + s[1] * cull.up[i] + s[2] * cull.fwd[i]);
    }
    const Vec4 clip = ov_base::mat4_apply(cull.view_proj, p);
    // A corner this close to the eye plane or behind it has no usable projection, so the box
    // counts as visible.
    if (clip[3] < 0.05f) return false;
    const float px = (clip[0] / clip[3] * 0.5f + 0.5f) * cull.size[0];
    const float py = (0.5f - clip[1] / clip[3] * 0.5f) * cull.size[1];
    lo_x = std::min(lo_x, px);
    lo_y = std::min(lo_y, py);
    hi_x = std::max(hi_x, px);
    hi_y = std::max(hi_y, py);
    near = std::max(near, clip[2] / clip[3]);
  }
  const float top_x = cull.size[0] - 1.0f, top_y = cull.size[1] - 1.0f;
  if (hi_x < 0.0f || hi_y < 0.0f || lo_x > top_x || lo_y > top_y) return false;
  const float margin = cull.size[3];
  const float ax = std::clamp(lo_x - margin, 0.0f, top_x), ay = std::clamp(lo_y - margin, 0.0f, top_y);
  const float bx = std::clamp(hi_x + margin, 0.0f, top_x), by = std::clamp(hi_y + margin, 0.0f, top_y);
  const float side = std::max(bx - ax, by - ay) + 1.0f;
  // One texel of the chosen level spans at least `side` pixels unless the cap applies, so the
  // rectangle touches at most two texels per axis and its corners suffice. Pixels 20 to 39 give
  // side 20, log2 4.32 and level 4, whose texels span 32 pixels: columns 0 and 1. The inner
  // maximum keeps a side of 1 from casting −1 to unsigned.
  const auto level = std::min(static_cast<std::uint32_t>(std::max(std::ceil(std::log2(side)) - 1.0f, 0.0f)),
                              cull.dims[0]);
  const auto [dw, dh] = hiz::level_dims(static_cast<std::uint32_t>(cull.size[0]),
                                        static_cast<std::uint32_t>(cull.size[1]), level);
  const std::uint32_t t0x = std::min(static_cast<std::uint32_t>(ax) >> (level + 1), dw - 1);
  const std::uint32_t t0y = std::min(static_cast<std::uint32_t>(ay) >> (level + 1), dh - 1);
  const std::uint32_t t1x = std::min(static_cast<std::uint32_t>(bx) >> (level + 1), dw - 1);
  const std::uint32_t t1y = std::min(static_cast<std::uint32_t>(by) >> (level + 1), dh - 1);
  const TwinLevel& l = pyramid[level];
  const float far = std::min(std::min(l.at(t0x, t0y), l.at(t1x, t0y)), std::min(l.at(t0x, t1y), l.at(t1x, t1y)));
  // The box is hidden when its nearest corner, brought 0.2% nearer, is still behind the farthest
  // surface over its rectangle. Equal depths therefore count as visible.
  return near * 1.002f < far;
}

hiz::CullRecord cull_record(const Mat4& view_proj, std::uint32_t width, std::uint32_t height, std::uint32_t levels) {
  hiz::CullRecord record;
  record.view_proj = view_proj;
  const std::array<Vec4, 3> axes = hiz::cull_axes(view_proj);
  record.right = axes[0];
  record.up = axes[1];
  record.fwd = axes[2];
  record.size = {static_cast<float>(width), static_cast<float>(height), static_cast<float>(levels), 2.0f};
  // `dims[0]` is the last level's index, 4 for five levels; zero levels stay at 0 instead of
  // wrapping around.
  record.dims = {levels > 0 ? levels - 1 : 0, 0, 0, 0};
  return record;
}

}  // namespace ov_render::testing
