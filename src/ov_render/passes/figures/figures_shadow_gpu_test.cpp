// The figures' sun shadow on lavapipe: the figure shadow scene's ground against the twin, which lights each
// ground pixel by `shade_solid` in the shadow the figure twin's skinned triangles cast along the sun.
#include "ov_render/passes/figures/figures.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/testing/figure_shadow_scene.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ov_render::figures::shadow_test {
namespace {

using ov_render::testing::glsl::vec3;
namespace twin = ov_render::testing::twin;

constexpr int kSide = 128;

// The ground point of a pixel's ray, as the scene's ground shader finds it; none above the horizon.
std::optional<vec3> ground_point(const View& v, int x, int y) {
  const float nx = (static_cast<float>(x) + 0.5f) / kSide * 2.0f - 1.0f;
  const float ny = 1.0f - (static_cast<float>(y) + 0.5f) / kSide * 2.0f;
  const Vec4 a = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 1.0f, 1.0f});
  const Vec4 b = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 0.5f, 1.0f});
  const vec3 eye{v.eye[0], v.eye[1], v.eye[2]};
  const vec3 dir = ov_render::testing::glsl::normalize(
      vec3{b[0] / b[3] - a[0] / a[3], b[1] / b[3] - a[1] / a[3], b[2] / b[3] - a[2] / a[3]});
  if (!(dir.y < 0.0f)) return std::nullopt;
  return eye + dir * (-eye.y / dir.y);
}

struct Reading {
  int compared = 0;
  int shadowed = 0;
  int wrong = 0;
};

// Each ground pixel against the twin: in the twin's shadow or out of it as the GPU lit it; within two pixels
// of the shadow's edge (the filtered map) the value must lie between the lit and the dark twin. Pixels the
// figure covers (`covered`) are passed over.
Reading against_twin(const ov_render::testing::FigureShadowScene& scene, const std::vector<std::array<float, 4>>& texels,
                     const std::vector<std::uint8_t>& covered) {
  const View& v = scene.view;
  const std::array<float, 3> sun = ov_render::testing::figure_shadow_sun();
  std::vector<int> state(kSide * kSide, -1);  // 1 in the twin's shadow, 0 lit, −1 sky
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const std::optional<vec3> p = ground_point(v, x, y);
      if (p) state[y * kSide + x] = ov_render::testing::figure_shadowed(scene, {p->x, p->y, p->z}, sun) ? 1 : 0;
    }
  }
  const auto near_edge = [&](int x, int y) {
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const int nx = std::clamp(x + dx, 0, kSide - 1), ny = std::clamp(y + dy, 0, kSide - 1);
        if (state[ny * kSide + nx] != state[y * kSide + x]) return true;
      }
    }
    return false;
  };
  const Indoors none{};
  const vec3 up{0.0f, 1.0f, 0.0f};
  const vec3 albedo{ov_render::testing::kShadowGroundAlbedo[0], ov_render::testing::kShadowGroundAlbedo[1],
                    ov_render::testing::kShadowGroundAlbedo[2]};
  Reading reading;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int s = state[y * kSide + x];
      if (s < 0 || covered[y * kSide + x] != 0) continue;
      const vec3 p = *ground_point(v, x, y);
      const vec3 lit = twin::world_air(v, twin::shade_solid(v, none, albedo, up, p, 1.0f, 1.0f, 1.0f), p);
      const vec3 dark = twin::world_air(v, twin::shade_solid(v, none, albedo, up, p, 0.0f, 1.0f, 1.0f), p);
      const float got = texels[y * kSide + x][1];
      if (near_edge(x, y)) {
        if (got < std::min(lit.y, dark.y) - 2e-3f || got > std::max(lit.y, dark.y) + 2e-3f) reading.wrong += 1;
        continue;
      }
      reading.compared += 1;
      reading.shadowed += s;
      const vec3 want = s == 1 ? dark : lit;
      if (std::fabs(got - want.y) > 2e-3f || std::fabs(texels[y * kSide + x][0] - want.x) > 2e-3f) reading.wrong += 1;
    }
  }
  return reading;
}

class FigureShadow : public ::testing::Test {
 protected:
  void SetUp() override { r_ = ov_render::testing::offscreen_renderer(kSide, kSide); }
  void TearDown() override { EXPECT_EQ(r_->health->gpu_errors.load(), 0u); }
  std::unique_ptr<Renderer> r_;
};

// The player's own figure in first person: not drawn, but its bent, skinned strip shades the ground where the
// twin says, pixel for pixel away from the edge.
TEST_F(FigureShadow, AShadowOnlyFiguresShadowFallsOnTheGroundWhereTheTwinSays) {
  const auto scene = ov_render::testing::draw_figure_shadow_scene(*r_, {.shadow_only = 1});
  EXPECT_EQ(scene.shadow_instances, 1u);
  const auto texels = shots::read_rgba16f(*r_, r_->hdr_scene);
  ASSERT_EQ(texels.size(), std::size_t{kSide} * kSide);
  const Reading reading = against_twin(scene, texels, std::vector<std::uint8_t>(texels.size(), 0));
  EXPECT_GT(reading.compared, 10000);
  EXPECT_GT(reading.shadowed, 100) << "the strip's shadow is in the picture";
  EXPECT_EQ(reading.wrong, 0);
}

// Drawn in the main view as well, the figure stands in its own shadow; where it does not cover the ground,
// the ground reads as the twin's. Straight and bent, the shadow follows the skinning.
TEST_F(FigureShadow, ADrawnFiguresShadowFollowsItsPose) {
  std::vector<int> shadowed;
  for (const float bend : {0.0f, 0.9f}) {
    SCOPED_TRACE(bend);
    const auto scene = ov_render::testing::draw_figure_shadow_scene(*r_, {.bend = bend});
    const auto texels = shots::read_rgba16f(*r_, r_->hdr_scene);
    ASSERT_EQ(texels.size(), std::size_t{kSide} * kSide);
    std::vector<std::uint8_t> covered = ov_render::testing::figure_coverage(
        scene.mesh, 0, scene.figure, scene.palette, FigureMaterialParams{}, scene.view.view_proj, kSide, kSide);
    // A pixel either side of the figure's outline.
    std::vector<std::uint8_t> grown = covered;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        for (int d = -1; d <= 1 && covered[y * kSide + x] != 0; ++d) {
          grown[y * kSide + std::clamp(x + d, 0, kSide - 1)] = 1;
          grown[std::clamp(y + d, 0, kSide - 1) * kSide + x] = 1;
        }
      }
    }
    EXPECT_GT(std::count(covered.begin(), covered.end(), 1), 500);
    const Reading reading = against_twin(scene, texels, grown);
    EXPECT_GT(reading.shadowed, 40);
    EXPECT_EQ(reading.wrong, 0);
    shadowed.push_back(reading.shadowed);
  }
  EXPECT_NE(shadowed[0], shadowed[1]);
}

}  // namespace
}  // namespace ov_render::figures::shadow_test
