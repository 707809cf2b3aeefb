/*
 * Plans the picture mirrored in the water for one frame, or none when no water worth it is in
 * view. `plan_mirror` gathers the water patches that pass the culling planes, such as those
 * `frustum_planes` takes from a camera matrix, and gives each a weight by how large it looks. The
 * weighted median of their levels becomes the one flat mirror, and the screen rectangle they cover
 * becomes the crop of the mirrored camera. The caller's candidate list is working memory, emptied
 * at the start of each call.
 */
#include "ov_render/mirror.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

namespace ov_render::mirror {
namespace {

// Water closer than this to the eye's height, or above it, is left out: the eye has to be over the
// surface to see a reflection in it.
constexpr float kBelowEye = 0.05f;
// Points with a smaller w are not divided by it, as a w near 0 throws them far off and a negative
// one flips them to the wrong side.
constexpr float kNearW = 0.1f;

// Whether the box [lo, hi] is not wholly outside any of the planes (its corner farthest along each normal).
bool box_inside(const std::array<Vec4, 5>& planes, const Vec3& lo, const Vec3& hi) {
  for (const Vec4& p : planes) {
    const float x = p[0] >= 0.0f ? hi[0] : lo[0];
    const float y = p[1] >= 0.0f ? hi[1] : lo[1];
    const float z = p[2] >= 0.0f ? hi[2] : lo[2];
    // One plane with even the farthest corner behind it is enough to reject. A box outside near a
    // corner of the frustum can still pass, so true means "perhaps in view".
    if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) return false;
  }
  return true;
}

// Starts inside out, so the first point sets both ends. A rectangle that no point widened fails
// the x0 < x1 test in `plan_mirror`.
struct Rect {
  float x0 = std::numeric_limits<float>::infinity(), y0 = std::numeric_limits<float>::infinity();
  float x1 = -std::numeric_limits<float>::infinity(), y1 = -std::numeric_limits<float>::infinity();
  void widen(float x, float y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// Widens `rect` by the screen points of a square's corners in front of w = 0.1, and by the points where its
// edges cross w = 0.1.
void widen_by_square(Rect& rect, const Mat4& camera, float cx, float cz, float half, float level) {
  const std::array<Vec4, 4> corners{mat4_apply(camera, {cx - half, level, cz - half, 1.0f}),
                                    mat4_apply(camera, {cx + half, level, cz - half, 1.0f}),
                                    mat4_apply(camera, {cx + half, level, cz + half, 1.0f}),
                                    mat4_apply(camera, {cx - half, level, cz + half, 1.0f})};
  for (std::size_t k = 0; k < 4; ++k) {
    const Vec4& a = corners[k];
    const Vec4& b = corners[(k + 1) % 4];
    if (a[3] >= kNearW) rect.widen(a[0] / a[3], a[1] / a[3]);
    if ((a[3] >= kNearW) != (b[3] >= kNearW)) {
      // The two ends lie on different sides of w = 0.1, so the divisor is never 0. From w = −0.3
      // to 0.5, t is 0.4 / 0.8 = 0.5, and the point found is divided by 0.1 because that is its w.
      const float t = (kNearW - a[3]) / (b[3] - a[3]);
      rect.widen((a[0] + t * (b[0] - a[0])) / kNearW, (a[1] + t * (b[1] - a[1])) / kNearW);
    }
  }
}

Vec4 combine(const Vec4& a, float s, const Vec4& b) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2], a[3] + s * b[3]}; }
Vec4 scaled(const Vec4& a, float s) { return {a[0] * s, a[1] * s, a[2] * s, a[3] * s}; }

Mat4 from_rows(const Vec4& x, const Vec4& y, const Vec4& z, const Vec4& w) {
  Mat4 m{};
  // Matrices are stored column by column, so row r of column c goes to index c * 4 + r.
  for (int c = 0; c < 4; ++c) {
    m[static_cast<std::size_t>(c * 4 + 0)] = x[static_cast<std::size_t>(c)];
    m[static_cast<std::size_t>(c * 4 + 1)] = y[static_cast<std::size_t>(c)];
    m[static_cast<std::size_t>(c * 4 + 2)] = z[static_cast<std::size_t>(c)];
    m[static_cast<std::size_t>(c * 4 + 3)] = w[static_cast<std::size_t>(c)];
  }
  return m;
}

Vec4 normalised(const Vec4& p) {
  const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // Scales the distance term along with the normal, which leaves the plane where it is. A zero
  // normal is returned unchanged instead of dividing by 0.
  return length > 0.0f ? scaled(p, 1.0f / length) : p;
}

}  // namespace

std::array<Vec4, 5> frustum_planes(const Mat4& m) {
  const Vec4 r0 = mat4_row(m, 0);
  const Vec4 r1 = mat4_row(m, 1);
  const Vec4 r2 = mat4_row(m, 2);
  const Vec4 r3 = mat4_row(m, 3);
  std::array<Vec4, 5> planes{};
  // A point is in view while −w ≤ x ≤ w, so w + x and w − x are planes that are not negative
  // inside; y goes the same way. Of the depth range only z ≤ w gets a plane, not z ≥ 0.
  for (std::size_t k = 0; k < 4; ++k) {
    planes[0][k] = r3[k] + r0[k];
    planes[1][k] = r3[k] - r0[k];
    planes[2][k] = r3[k] + r1[k];
    planes[3][k] = r3[k] - r1[k];
    planes[4][k] = r3[k] - r2[k];
  }
  return planes;
}

std::optional<MirrorPlan> plan_mirror(const FrameInput& input, const std::array<Vec4, 5>& planes,
                                      const water::WaterState& water, std::array<std::uint32_t, 2> target,
                                      std::vector<Candidate>& candidates) {
  // Clearing keeps the vector's capacity, so a caller that passes the same one again saves the
  // allocations.
  candidates.clear();
  if (input.flags.sky_hidden != 0 || water.chunks.empty()) return std::nullopt;
  const Mat4& camera = input.camera.view_proj;
  const Vec3& eye = input.camera.eye;
  // 1–2. The patches in view below the eye, their weights and the screen rectangle they cover.
  Rect rect;
  float total = 0.0f;
  for (const auto& [key, chunk] : water.chunks) {
    const float low = chunk.offset[1] + chunk.lowest;
    // Drops the whole chunk by its lowest water before any of its blocks is looked at.
    if (!(low <= eye[1] - kBelowEye)) continue;
    if (!box_inside(planes, {chunk.offset[0], low, chunk.offset[2]},
                    {chunk.offset[0] + chunk.size, chunk.offset[1] + chunk.highest, chunk.offset[2] + chunk.size})) {
      continue;
    }
    const float s = chunk.block_size;
    const float half = 0.5f * s;
    for (const Vec3& block : chunk.block_centres) {
      const float cx = chunk.offset[0] + block[0];
      // A block centre is stored as x, z, level: its second component is z and its third the
      // height.
      const float cz = chunk.offset[2] + block[1];
      const float level = chunk.offset[1] + block[2];
      if (!(level <= eye[1] - kBelowEye)) continue;
      if (!box_inside(planes, {cx - half, level, cz - half}, {cx + half, level, cz + half})) continue;
      const float dx = cx - eye[0];
      const float dy = level - eye[1];
      const float dz = cz - eye[2];
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Holds the distance at one block size or more, so that a patch right under the eye does not
      // outweigh all the others.
      const float reach = std::max(s, d);
      // Roughly the solid angle of the patch: its area times the slant, height over distance,
      // divided by the distance squared. With s = 4, the eye 2 above and d = 10 it is 16 × 2 /
      // 1000 = 0.032.
      const float importance = s * s * (eye[1] - level) / (reach * reach * reach);
      candidates.push_back({level, importance});
      total += importance;
      widen_by_square(rect, camera, cx, cz, half, level);
    }
  }
  // 3–4. The weighted median level.
  if (!(total >= kLeastImportance)) return std::nullopt;
  // `strong_order` ranks NaN as well, where a plain < would break the ordering that `std::sort`
  // relies on.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return std::strong_order(a.level, b.level) < 0; });
  // Stands if rounding keeps the running sum under half of the total, which was added up in
  // another order.
  float h = candidates.back().level;
  float running = 0.0f;
  for (const Candidate& c : candidates) {
    running += c.importance;
    // Picks a level that some patch really has. Levels 0, 1 and 5 with weights 0.2, 0.5 and 0.3
    // give 1, as 0.2 + 0.5 passes half; their mean would be 2, where there is no water.
    if (running >= 0.5f * total) {
      h = c.level;
      break;
    }
  }
  // 5. The rectangle on the screen.
  const auto clamp1 = [](float v, float limit) { return std::clamp(v, -limit, limit); };
  if (!(clamp1(rect.x0, 1.0f) < clamp1(rect.x1, 1.0f)) || !(clamp1(rect.y0, 1.0f) < clamp1(rect.y1, 1.0f))) {
    return std::nullopt;
  }
  // 6. The reflection about y = h.
  const Mat4 reflect{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 2.0f * h, 0, 1};
  // The reflection is applied first, turning y into 2h − y (with h = 3, 5 becomes 1), and the
  // usual camera then projects the result.
  const Mat4 m0 = mat4_multiply(camera, reflect);
  // 7. The crop onto the widened rectangle.
  const float x0 = clamp1(clamp1(rect.x0, 1.0f) - 0.15f, 1.15f);
  const float x1 = clamp1(clamp1(rect.x1, 1.0f) + 0.15f, 1.15f);
  const float y0 = clamp1(clamp1(rect.y0, 1.0f) - 0.15f, 1.15f);
  const float y1 = clamp1(clamp1(rect.y1, 1.0f) + 0.15f, 1.15f);
  // The edges now reach 0.15 past the covered part, also beyond the screen, up to 1.15. A range
  // from −0.5 to 0.3 becomes −0.65 to 0.45, with centre −0.1 and width 1.1.
  const std::array<float, 2> centre{0.5f * (x0 + x1), 0.5f * (y0 + y1)};
  const std::array<float, 2> widened{x1 - x0, y1 - y0};
  const std::array<float, 2> k{2.0f / std::max(widened[0], 0.001f), 2.0f / std::max(widened[1], 0.001f)};
  const Vec4 rx = mat4_row(m0, 0);
  const Vec4 ry = mat4_row(m0, 1);
  const Vec4 rw = mat4_row(m0, 3);
  // The minus sign flips the picture left to right: the crop's left edge lands at +1 and its right
  // edge at −1. The reflection alone would reverse the winding of triangles, and this second flip
  // restores it. Whoever looks up the picture has to use the plan's matrix to get the same flip.
  const Vec4 xr = scaled(combine(rx, -centre[0], rw), -k[0]);
  const Vec4 yr = scaled(combine(ry, -centre[1], rw), k[1]);
  // Makes depth z = w − 0.1 × (y − h), so z = w falls exactly on the water and what lies below it
  // is clipped. A point 2 above the water at w = 10 gets z = 9.8; one 1 below gets 10.1, past w.
  // The last culling plane, w − z, is therefore the water plane itself.
  const Vec4 zr = combine(rw, -0.1f, {0.0f, 1.0f, 0.0f, -h});
  MirrorPlan plan;
  plan.level = h;
  plan.matrix = from_rows(xr, yr, zr, rw);
  plan.inverse = mat4_inverse(plan.matrix);
  // 8. The region of the target drawn.
  const auto region = [](float size, std::uint32_t side) {
    // The full screen is 2 wide, hence the half: a width of 1.1 on a side of 512 gives 281.6, so
    // 282 texels. The margin can take the width to 2.3, so the result is held to the side, and to
    // 1 at the least.
    const double texels = std::ceil(static_cast<double>(size) * 0.5 * static_cast<double>(side));
    return static_cast<std::uint32_t>(std::min<double>(side, std::max(1.0, texels)));
  };
  plan.region = {region(widened[0], target[0]), region(widened[1], target[1])};
  // 9. The mirrored frame input.
  plan.input = input;
  plan.input.camera.view_proj = plan.matrix;
  // The eye goes to its mirror image under the water to match the matrix; the rest of the input,
  // apart from the size below, stays that of the main view.
  plan.input.camera.eye = {eye[0], 2.0f * h - eye[1], eye[2]};
  plan.input.camera.width = plan.region[0];
  plan.input.camera.height = plan.region[1];
  // 10. The culling planes.
  plan.planes = {normalised(combine(rw, 1.0f, xr)), normalised(combine(rw, -1.0f, xr)),
                 normalised(combine(rw, 1.0f, yr)), normalised(combine(rw, -1.0f, yr)),
                 normalised(zr),                    normalised(combine(rw, -1.0f, zr))};
  return plan;
}

}  // namespace ov_render::mirror
