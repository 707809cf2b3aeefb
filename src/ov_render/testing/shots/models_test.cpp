#include "ov_render/testing/shots/models.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/passes/models/draws.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace ov_render::shots::models_shots_test {
namespace {

// Whether the ray p + t d (t > 0) meets the box of centre c and half sizes h.
bool meets(Vec3 p, Vec3 d, Vec3 c, Vec3 h) {
  float near = 0.0f, far = 1e9f;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(d[k]) < 1e-9f) {
      if (std::abs(p[k] - c[k]) > h[k]) return false;
      continue;
    }
    float a = (c[k] - h[k] - p[k]) / d[k], b = (c[k] + h[k] - p[k]) / d[k];
    if (a > b) std::swap(a, b);
    near = std::max(near, a);
    far = std::min(far, b);
  }
  return near <= far;
}

// Ground points beside the cube at (0.2, 0, −1.5), their sun rays tested against it in C++, kept when points
// 0.15 m around them agree and the eye sees them: those in its shadow are darker than every lit one.
void expect_cube_shadow(const std::vector<std::array<float, 4>>& colour, std::uint32_t side) {
  const FrameInput in = models_input(side, side);
  const Vec3 centre{0.2f, 0.6f, -1.5f}, half{0.6f, 0.6f, 0.6f};
  float darkest_lit = 1e9f, brightest_shadow = -1.0f;
  std::size_t shadowed = 0, sunny = 0;
  for (float x = 0.9f; x <= 2.0f; x += 0.05f) {
    for (float z = -2.5f; z <= -0.9f; z += 0.05f) {
      const Vec3 g{x, 0.0f, z};
      const bool shade = meets(g, in.light.sun_dir, centre, half);
      bool agree = true;
      for (const auto& [dx, dz] : {std::pair{0.15f, 0.0f}, {-0.15f, 0.0f}, {0.0f, 0.15f}, {0.0f, -0.15f}}) {
        agree = agree && meets({x + dx, 0.0f, z + dz}, in.light.sun_dir, centre, half) == shade;
      }
      const Vec3 to_eye{in.camera.eye[0] - x, in.camera.eye[1], in.camera.eye[2] - z};
      if (!agree || meets(g, to_eye, centre, half)) continue;
      const Vec4 clip = ov_base::mat4_apply(in.camera.view_proj, {x, 0.0f, z, 1.0f});
      const int px = static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * side);
      const int py = static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * side);
      if (px < 0 || py < 0 || px >= int(side) || py >= int(side)) continue;
      const auto& c = colour[std::size_t(py) * side + std::size_t(px)];
      const float luma = 0.3f * c[0] + 0.5f * c[1] + 0.2f * c[2];
      if (shade) {
        brightest_shadow = std::max(brightest_shadow, luma);
        shadowed += 1;
      } else {
        darkest_lit = std::min(darkest_lit, luma);
        sunny += 1;
      }
    }
  }
  EXPECT_GT(shadowed, 20u);
  EXPECT_GT(sunny, 20u);
  EXPECT_LT(brightest_shadow, darkest_lit);
}

TEST(ModelsShot, DepthAndColourCoverTheSamePixelsAndTheCubeShadowsTheGround) {
  constexpr std::uint32_t kSide = 256;
  auto r = ov_render::testing::offscreen_renderer(kSide, kSide);
  ASSERT_TRUE(draw_scene(*r, "models"));
  const std::vector<std::array<float, 4>> colour = read_rgba16f(*r, r->hdr_scene);
  const std::vector<std::byte> depth_bytes = ov_render::testing::read_level(*r, r->depth);
  ASSERT_EQ(colour.size(), std::size_t{kSide} * kSide);
  ASSERT_EQ(depth_bytes.size(), colour.size() * 4);
  std::vector<float> depth(colour.size());
  std::memcpy(depth.data(), depth_bytes.data(), depth_bytes.size());
  std::size_t covered = 0;
  for (std::size_t i = 0; i < colour.size(); ++i) {
    const bool lit = colour[i][0] + colour[i][1] + colour[i][2] > 0.0f;
    ASSERT_EQ(lit, depth[i] > 0.0f) << i % kSide << ", " << i / kSide;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(colour[i][k])) << i;
    covered += lit ? 1 : 0;
  }
  EXPECT_GT(covered, colour.size() / 2);
  EXPECT_LT(covered, colour.size());

  expect_cube_shadow(colour, kSide);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A software rasteriser's lean light against the full one on the same scene: the very same pixels drawn (the
// same texels, discards and depth), each channel's mean over them within a fifth of the full one's, most
// pixels within a third of their full luma, and the cube's shadow still on the ground.
TEST(ModelsShot, TheLeanLightDrawsTheFullOnesPixelsInColoursCloseToIt) {
  constexpr std::uint32_t kSide = 160;
  // One renderer for both: its model record made at the full detail, then made again at the lean one.
  auto r = ov_render::testing::offscreen_renderer(kSide, kSide);
  renderer_models(*r, terrain::GroundDetail::Full);
  ASSERT_TRUE(draw_scene(*r, "models"));
  const std::vector<std::array<float, 4>> full = read_rgba16f(*r, r->hdr_scene);
  r->models.emplace(models::create_models(r->device, r->queue, r->frame_view_layout, r->stones.layout,
                                          r->shadow_caster_view_layout, ov_gpu::TextureFormat::Rgba16Float,
                                          terrain::GroundDetail::Flat));
  ASSERT_TRUE(draw_scene(*r, "models"));
  const std::vector<std::array<float, 4>> lean = read_rgba16f(*r, r->hdr_scene);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
  ASSERT_EQ(full.size(), std::size_t{kSide} * kSide);
  ASSERT_EQ(lean.size(), full.size());
  const auto luma = [](const std::array<float, 4>& c) { return 0.3f * c[0] + 0.5f * c[1] + 0.2f * c[2]; };
  std::size_t drawn = 0, apart = 0, close = 0;
  std::array<double, 3> full_sum{}, lean_sum{};
  for (std::size_t i = 0; i < full.size(); ++i) {
    const bool in_full = full[i][0] + full[i][1] + full[i][2] > 0.0f;
    const bool in_lean = lean[i][0] + lean[i][1] + lean[i][2] > 0.0f;
    if (in_full != in_lean) ++apart;
    if (!in_full || !in_lean) continue;
    ++drawn;
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_TRUE(std::isfinite(lean[i][k])) << i;
      full_sum[k] += full[i][k];
      lean_sum[k] += lean[i][k];
    }
    if (std::abs(luma(lean[i]) - luma(full[i])) <= luma(full[i]) / 3.0f) ++close;
  }
  EXPECT_EQ(apart, 0u);
  ASSERT_GT(drawn, full.size() / 2);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(lean_sum[k] / full_sum[k], 1.0, 0.2) << "channel " << k << ": " << lean_sum[k] / double(drawn)
                                                     << " against " << full_sum[k] / double(drawn);
  }
  EXPECT_GT(close, drawn * 3 / 4) << close << " of " << drawn;
  expect_cube_shadow(lean, kSide);
}

// The lamps and the light the player carries under cover reach the lean light as the full one: over the
// pixels both draw, a lamp by the middle cube adds about as much light on either path, and with every
// instance deep under cover (outdoor share 0, no sun, sky or lamp) the carried light from the eye lights the
// scene about as much on either.
TEST(ModelsShot, TheLeanLightAddsTheLampsAndTheCarriedLightAsTheFullOneDoes) {
  constexpr std::uint32_t kSide = 96;
  auto r = ov_render::testing::offscreen_renderer(kSide, kSide);
  const FrameInput plain = models_input(kSide, kSide);
  FrameInput lamp = plain;
  lamp.light.lamps[0] = {0.6f, 1.8f, -0.4f, 7.0f};
  lamp.light.lamp_colors[0] = {6.0f, 3.5f, 1.5f, 0.0f};
  struct Sums {
    double plain = 0, lamp = 0, covered = 0;
  };
  const auto sums = [&](terrain::GroundDetail detail) {
    r->models.emplace(models::create_models(r->device, r->queue, r->frame_view_layout, r->stones.layout,
                                            r->shadow_caster_view_layout, ov_gpu::TextureFormat::Rgba16Float, detail));
    const auto draw = [&](const FrameInput& in, float outdoor) {
      draw_models_scene(*r, in, outdoor);
      return read_rgba16f(*r, r->hdr_scene);
    };
    const std::vector<std::array<float, 4>> a = draw(plain, 1.0f), b = draw(lamp, 1.0f), c = draw(plain, 0.0f);
    Sums out;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i][0] + a[i][1] + a[i][2] <= 0.0f) continue;
      for (std::size_t k = 0; k < 3; ++k) {
        out.plain += a[i][k];
        out.lamp += b[i][k];
        out.covered += c[i][k];
      }
    }
    return out;
  };
  const Sums full = sums(terrain::GroundDetail::Full);
  const Sums lean = sums(terrain::GroundDetail::Flat);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
  ASSERT_GT(full.lamp - full.plain, 0.05 * full.plain) << "the lamp lights the full scene";
  EXPECT_NEAR((lean.lamp - lean.plain) / (full.lamp - full.plain), 1.0, 0.25) << "the lamp's light";
  ASSERT_GT(full.covered, 0.01 * full.plain) << "the carried light lights the covered scene";
  EXPECT_NEAR(lean.covered / full.covered, 1.0, 0.25) << "the carried light";
}

}  // namespace
}  // namespace ov_render::shots::models_shots_test
