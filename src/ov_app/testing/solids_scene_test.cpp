// The solids on lavapipe through the game's path: a chunk's rock outcrop and cave shaft, meshed by the ground
// mesh job, handed over by "sync terrain" and drawn by a whole frame, beside the same chunk without solids
// (its shaft then an opening onto nothing). The outcrop covers most of the box its corners project to and
// changes nothing far from it; its sunlit top is brighter than its shaded front; through the opening the shaft's
// far wall is drawn, darker than the sunlit slope beside it. The scene as the shot tool draws it:
//
//   build/test/tools/render_shots/render_shots solids solids.png
#include "ov_app/testing/solids_scene.hpp"

#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace ov_app {
namespace {

constexpr std::uint32_t kSide = 128;
using Pixels = std::vector<std::array<float, 4>>;

// Where a world point lands in the picture (column, row; row 0 at the top), when before the eye.
std::optional<std::array<float, 2>> project(const ov_render::Mat4& m, float x, float y, float z) {
  float clip[4];
  for (int row = 0; row < 4; ++row)
    clip[row] = m[0 * 4 + row] * x + m[1 * 4 + row] * y + m[2 * 4 + row] * z + m[3 * 4 + row];
  if (!(clip[3] > 0.0f)) return std::nullopt;
  return std::array{(clip[0] / clip[3] * 0.5f + 0.5f) * kSide, (0.5f - clip[1] / clip[3] * 0.5f) * kSide};
}

// The pixel box (first and last column, first and last row) the points project to, a pixel to spare.
struct Box {
  int c0 = 1 << 20, r0 = 1 << 20, c1 = -1, r1 = -1;
  bool holds(int c, int r) const { return c >= c0 && c <= c1 && r >= r0 && r <= r1; }
};
Box box_of(const ov_render::Mat4& m, const std::vector<std::array<float, 3>>& points) {
  Box b;
  for (const auto& p : points) {
    const auto q = project(m, p[0], p[1], p[2]);
    EXPECT_TRUE(q.has_value());
    if (!q) continue;
    b.c0 = std::min(b.c0, static_cast<int>(std::floor((*q)[0])) - 1);
    b.c1 = std::max(b.c1, static_cast<int>(std::floor((*q)[0])) + 1);
    b.r0 = std::min(b.r0, static_cast<int>(std::floor((*q)[1])) - 1);
    b.r1 = std::max(b.r1, static_cast<int>(std::floor((*q)[1])) + 1);
  }
  b.c0 = std::max(b.c0, 0), b.r0 = std::max(b.r0, 0);
  b.c1 = std::min(b.c1, static_cast<int>(kSide) - 1), b.r1 = std::min(b.r1, static_cast<int>(kSide) - 1);
  return b;
}

float luminance(const std::array<float, 4>& v) { return 0.2126f * v[0] + 0.7152f * v[1] + 0.0722f * v[2]; }
bool changed(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) > 0.02f;
}

// The mean luminance of the pixels within `radius` of where a world point lands.
float around(const Pixels& px, const ov_render::Mat4& m, std::array<float, 3> p, int radius = 1) {
  const auto q = project(m, p[0], p[1], p[2]);
  EXPECT_TRUE(q.has_value());
  if (!q) return 0.0f;
  const int c = static_cast<int>((*q)[0]), r = static_cast<int>((*q)[1]);
  float sum = 0.0f;
  int n = 0;
  for (int dr = -radius; dr <= radius; ++dr) {
    for (int dc = -radius; dc <= radius; ++dc) {
      const int cc = std::clamp(c + dc, 0, static_cast<int>(kSide) - 1),
                rr = std::clamp(r + dr, 0, static_cast<int>(kSide) - 1);
      sum += luminance(px[static_cast<std::size_t>(rr) * kSide + static_cast<std::size_t>(cc)]);
      ++n;
    }
  }
  return sum / static_cast<float>(n);
}

TEST(SolidsPictureGame, TheOutcropAndTheShaftDrawWhereTheyStandLitAsTheSunFallsOnThem) {
  auto r = ov_render::testing::offscreen_renderer(kSide, kSide);
  testing::draw_solids_scene(*r, false);
  const Pixels bare = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::FrameInput in = testing::draw_solids_scene(*r, true);
  const Pixels rock = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  ASSERT_EQ(rock.size(), std::size_t{kSide} * kSide);
  const ov_render::Mat4& m = in.camera.view_proj;

  const testing::Outcrop& o = testing::kOutcrop;
  const float top_y = testing::solids_scene_ground(o.x, o.z) + o.rise;
  std::vector<std::array<float, 3>> outcrop;
  for (const float sx : {-1.0f, 1.0f}) {
    for (const float sz : {-1.0f, 1.0f}) {
      const float fx = o.x + sx * o.foot, fz = o.z + sz * o.foot;
      outcrop.push_back({fx, testing::solids_scene_ground(fx, fz), fz});
      outcrop.push_back({o.x + sx * o.top, top_y, o.z + sz * o.top});
    }
  }
  const testing::Shaft& s = testing::kShaft;
  const auto x0 = static_cast<float>(s.x0), z0 = static_cast<float>(s.z0), x1 = x0 + static_cast<float>(s.cells),
             z1 = z0 + static_cast<float>(s.cells);
  std::vector<std::array<float, 3>> shaft;
  for (const float x : {x0, x1}) {
    for (const float z : {z0, z1}) {
      shaft.push_back({x, testing::solids_scene_ground(x, z), z});
      shaft.push_back({x, testing::solids_scene_ground(x, z) - s.depth, z});
    }
  }
  const Box ob = box_of(m, outcrop), sb = box_of(m, shaft);

  std::size_t inside = 0, inside_changed = 0, outside_changed = 0;
  bool finite = true;
  for (int row = 0; row < static_cast<int>(kSide); ++row) {
    for (int col = 0; col < static_cast<int>(kSide); ++col) {
      const std::size_t p = static_cast<std::size_t>(row) * kSide + static_cast<std::size_t>(col);
      for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(rock[p][k]);
      const bool c = changed(bare[p], rock[p]);
      if (ob.holds(col, row)) {
        ++inside;
        inside_changed += c ? 1 : 0;
      } else if (!sb.holds(col, row)) {
        outside_changed += c ? 1 : 0;
      }
    }
  }
  EXPECT_TRUE(finite);
  ASSERT_GT(inside, 100u) << "the outcrop stands in the view";
  // A frustum seen from above and aside covers about half of its box; its foot sinks into the ground.
  EXPECT_GT(static_cast<double>(inside_changed) / static_cast<double>(inside), 0.4);
  EXPECT_EQ(outside_changed, 0u) << "nothing changes away from the solids";

  // The plain daylight's sun stands high: the top takes it fully, the front (facing the eye, +z) far less.
  const float top = around(rock, m, {o.x, top_y, o.z});
  const float front =
      around(rock, m, {o.x, (testing::solids_scene_ground(o.x, o.z) + top_y) * 0.5f, o.z + (o.foot + o.top) * 0.5f});
  EXPECT_GT(top, 1.5f * front) << "top " << top << ", front " << front;

  // Through the opening, which showed nothing under the ground without them, the shaft's far wall (facing the
  // eye) is drawn, darker than the sunlit slope beside the shaft.
  const float cx = (x0 + x1) * 0.5f;
  const std::array<float, 3> wall{cx, testing::solids_scene_ground(cx, z0) - s.depth * 0.5f, z0};
  const auto q = project(m, wall[0], wall[1], wall[2]);
  ASSERT_TRUE(q.has_value());
  const std::size_t at = static_cast<std::size_t>((*q)[1]) * kSide + static_cast<std::size_t>((*q)[0]);
  EXPECT_TRUE(changed(bare[at], rock[at]));
  const float cz = (z0 + z1) * 0.5f;
  const float slope = around(rock, m, {x1 + 6.0f, testing::solids_scene_ground(x1 + 6.0f, cz), cz});
  EXPECT_LT(around(rock, m, wall), slope);
}

}  // namespace
}  // namespace ov_app
