// The "light" scene through `begin_scene_pass`, the sun-shadow passes, `shade_solid` and `world_air`, against
// a C++ twin that traces the same rays, and one anchor with values worked out by hand.
#include "ov_render/testing/shots/shots.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace ov_render::shots {
namespace {

using testing::glsl::vec3;
namespace twin = testing::twin;

constexpr std::uint32_t kSide = 64;

struct Hit {
  vec3 p, n, albedo;
  bool round = false;
  float graze = 1.0f;  // b² - c of the sphere hit over r²: small at the silhouette
};

// The shader's ray cast, in C++: the pixel's ray from the view's inverse matrix, the nearest of ground and spheres.
Hit trace(const View& v, int x, int y) {
  const float nx = (x + 0.5f) / kSide * 2.0f - 1.0f, ny = 1.0f - (y + 0.5f) / kSide * 2.0f;
  const Vec4 a = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 1.0f, 1.0f});
  const Vec4 b = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 0.5f, 1.0f});
  const vec3 eye{v.eye[0], v.eye[1], v.eye[2]};
  const vec3 dir = testing::glsl::normalize(vec3{b[0] / b[3] - a[0] / a[3], b[1] / b[3] - a[1] / a[3], b[2] / b[3] - a[2] / a[3]});
  Hit hit;
  float best = dir.y < 0.0f ? -eye.y / dir.y : 1e6f;
  hit.albedo = {kGroundAlbedo[0], kGroundAlbedo[1], kGroundAlbedo[2]};
  vec3 centre{};
  for (const Sphere& s : kSpheres) {
    const vec3 c{s.centre[0], s.centre[1], s.centre[2]};
    const vec3 oc = eye - c;
    const float bb = testing::glsl::dot(oc, dir);
    const float h = bb * bb - (testing::glsl::dot(oc, oc) - s.radius * s.radius);
    if (h <= 0.0f) continue;
    const float t = -bb - std::sqrt(h);
    if (t > 0.0f && t < best) {
      best = t;
      hit.albedo = {s.albedo[0], s.albedo[1], s.albedo[2]};
      centre = c;
      hit.round = true;
      hit.graze = h / (s.radius * s.radius);
    }
  }
  hit.p = eye + dir * best;
  hit.n = hit.round ? testing::glsl::normalize(hit.p - centre) : vec3{0.0f, 1.0f, 0.0f};
  return hit;
}

// Under the sun straight overhead, the square's shadow on the ground is the square itself.
bool under_square(const vec3& p) {
  return !(p.y > 0.01f) && p.x >= kSquare.x0 && p.x <= kSquare.x1 && p.z >= kSquare.z0 && p.z <= kSquare.z1;
}

class LightScene : public ::testing::Test {
 protected:
  void SetUp() override { r_ = testing::offscreen_renderer(kSide, kSide); }
  void TearDown() override { EXPECT_EQ(r_->health->gpu_errors.load(), 0u); }
  std::unique_ptr<Renderer> r_;
};

TEST_F(LightScene, PixelsMatchTheTwinAndTheShadowEdgeLiesWithinAPixel) {
  const View v = draw_light(*r_, light_input(kSide, kSide, Look::Lit));
  const auto pixels = read_rgba16f(*r_, r_->hdr_scene);
  ASSERT_EQ(pixels.size(), std::size_t{kSide} * kSide);
  std::vector<int> state(kSide * kSide);  // 1 in the analytic shadow, 0 lit, -1 not a ground pixel
  int compared = 0, shadowed = 0;
  for (int y = 0; y < static_cast<int>(kSide); ++y) {
    for (int x = 0; x < static_cast<int>(kSide); ++x) {
      const Hit hit = trace(v, x, y);
      state[y * kSide + x] = hit.round ? -1 : (under_square(hit.p) ? 1 : 0);
    }
  }
  const auto near_edge = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = std::clamp(x + dx, 0, int(kSide) - 1), ny = std::clamp(y + dy, 0, int(kSide) - 1);
        if (state[ny * kSide + nx] != state[y * kSide + x]) return true;
      }
    }
    return false;
  };
  for (int y = 0; y < static_cast<int>(kSide); ++y) {
    for (int x = 0; x < static_cast<int>(kSide); ++x) {
      const Hit hit = trace(v, x, y);
      if (hit.round && hit.graze < 0.05f) continue;  // silhouettes: a ray's last bits decide the hit
      const float shadow = state[y * kSide + x] == 1 ? 0.0f : 1.0f;
      const vec3 want = twin::world_air(v, twin::shade_solid(v, {}, hit.albedo, hit.n, hit.p, shadow, 1.0f, 1.0f), hit.p);
      const auto& got = pixels[y * kSide + x];
      if (near_edge(x, y)) {
        // Within a pixel of the edge the GPU may fall on either side: it must equal one of the two twins.
        const vec3 lit = twin::world_air(v, twin::shade_solid(v, {}, hit.albedo, hit.n, hit.p, 1.0f, 1.0f, 1.0f), hit.p);
        const vec3 dark = twin::world_air(v, twin::shade_solid(v, {}, hit.albedo, hit.n, hit.p, 0.0f, 1.0f, 1.0f), hit.p);
        EXPECT_TRUE(got[1] >= std::min(lit.y, dark.y) - 2e-3f && got[1] <= std::max(lit.y, dark.y) + 2e-3f)
            << "edge pixel " << x << ", " << y;
        continue;
      }
      ++compared;
      shadowed += state[y * kSide + x] == 1;
      EXPECT_NEAR(got[0], want.x, 2e-3) << x << ", " << y;
      EXPECT_NEAR(got[1], want.y, 2e-3) << x << ", " << y;
      EXPECT_NEAR(got[2], want.z, 2e-3) << x << ", " << y;
    }
  }
  EXPECT_GT(compared, 3000);
  EXPECT_GT(shadowed, 20) << "the square's shadow is in the picture";
}

TEST_F(LightScene, AnchorLitGroundIsAlbedoOverPiUnchangedByTheAirAndTheShadowIsBlack) {
  const View v = draw_light(*r_, light_input(kSide, kSide, Look::Anchor));
  const auto pixels = read_rgba16f(*r_, r_->hdr_scene);
  ASSERT_EQ(pixels.size(), std::size_t{kSide} * kSide);
  int lit_ground = 0, dark_ground = 0, sphere = 0;
  for (int y = 0; y < static_cast<int>(kSide); ++y) {
    for (int x = 0; x < static_cast<int>(kSide); ++x) {
      const Hit hit = trace(v, x, y);
      const auto& got = pixels[y * kSide + x];
      if (hit.round) {
        if (hit.graze < 0.05f) continue;
        // The sun straight overhead: n · sun is the normal's height, no wrap, nothing else lights it.
        const float nl = std::max(hit.n.y, 0.0f);
        EXPECT_NEAR(got[0], hit.albedo.x * 0.31830988f * nl, 2e-3) << x << ", " << y;
        ++sphere;
        continue;
      }
      const float dx = std::min(std::fabs(hit.p.x - kSquare.x0), std::fabs(hit.p.x - kSquare.x1));
      const float dz = std::min(std::fabs(hit.p.z - kSquare.z0), std::fabs(hit.p.z - kSquare.z1));
      if (std::min(dx, dz) < 0.25f) continue;  // a pixel or two either side of the edge
      if (under_square(hit.p)) {
        EXPECT_EQ(got[0], 0.0f) << x << ", " << y;
        EXPECT_EQ(got[1], 0.0f) << x << ", " << y;
        ++dark_ground;
      } else {
        EXPECT_NEAR(got[0], 0.4f * 0.31830988f, 1e-4) << x << ", " << y;
        EXPECT_NEAR(got[1], 0.5f * 0.31830988f, 1e-4) << x << ", " << y;
        EXPECT_NEAR(got[2], 0.3f * 0.31830988f, 1e-4) << x << ", " << y;
        ++lit_ground;
      }
    }
  }
  EXPECT_GT(lit_ground, 1000);
  EXPECT_GT(dark_ground, 20);
  EXPECT_GT(sphere, 100);
}

TEST(SrgbByte, EncodesClampedLinearValues) {
  EXPECT_EQ(srgb_byte(0.0f), 0);
  EXPECT_EQ(srgb_byte(-1.0f), 0);
  EXPECT_EQ(srgb_byte(1.0f), 255);
  EXPECT_EQ(srgb_byte(7.0f), 255);
  EXPECT_EQ(srgb_byte(0.5f), 188);
  EXPECT_EQ(srgb_byte(0.002f), 7);  // the linear segment: 12.92 × 0.002 × 255
}

}  // namespace
}  // namespace ov_render::shots
