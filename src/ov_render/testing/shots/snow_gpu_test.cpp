// The "snow" scene on lavapipe: footprints stamped through the renderer's trail window and drawn by the
// "snow trails" pass show on the snowfield where they were pressed, with the render origin far from zero, and
// the ground away from them is the untrodden ground.
#include "ov_base/mat4.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/snow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace ov_render::shots {
namespace {

constexpr std::uint32_t kSnowSide = 128;

class SnowPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer_ = testing::offscreen_renderer(kSnowSide, kSnowSide).release();
    trodden_view_ = draw_snow_scene(*renderer_, true);
    trodden_ = read_rgba16f(*renderer_, renderer_->hdr_scene);
    plain_view_ = draw_snow_scene(*renderer_, false);
    plain_ = read_rgba16f(*renderer_, renderer_->hdr_scene);
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }

  // The render-space point of flat ground (y = 0) under pixel (x, y); nothing above the horizon.
  static std::optional<std::array<double, 2>> ground_at(const View& v, int x, int y) {
    const float nx = (static_cast<float>(x) + 0.5f) / kSnowSide * 2.0f - 1.0f;
    const float ny = 1.0f - (static_cast<float>(y) + 0.5f) / kSnowSide * 2.0f;
    const Vec4 a = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 1.0f, 1.0f});
    const Vec4 b = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 0.5f, 1.0f});
    const double near[3] = {a[0] / a[3], a[1] / a[3], a[2] / a[3]};
    const double dir[3] = {b[0] / b[3] - near[0], b[1] / b[3] - near[1], b[2] / b[3] - near[2]};
    if (!(dir[1] < 0.0)) return std::nullopt;
    const double t = -near[1] / dir[1];
    return std::array<double, 2>{near[0] + t * dir[0], near[2] + t * dir[2]};
  }

  // The deepest stamp at a world point, as the trails shader presses it, and the distance in metres past the
  // edge of the nearest stamp's square (negative inside one).
  struct Pressed {
    double depth = 0.0;
    double clear = 1e9;
  };
  static Pressed pressed_at(double wx, double wz) {
    Pressed p;
    for (const TrailStamp& s : snow_trail_stamps()) {
      const double dx = wx - s.x, dz = wz - s.z;
      const double along = (dx * s.direction[0] + dz * s.direction[1]) / s.along;
      const double across = (-dx * s.direction[1] + dz * s.direction[0]) / s.across;
      const double t = std::clamp((std::hypot(along, across) - 0.45) / 0.55, 0.0, 1.0);
      p.depth = std::max(p.depth, s.depth * (1.0 - t * t * (3.0 - 2.0 * t)));
      const double r = std::max(s.along, s.across);
      p.clear = std::min(p.clear, std::max(std::abs(dx), std::abs(dz)) - r);
    }
    return p;
  }

  static inline Renderer* renderer_ = nullptr;
  static inline View trodden_view_{}, plain_view_{};
  static inline std::vector<std::array<float, 4>> trodden_, plain_;
};

TEST_F(SnowPicture, TheViewTakesTheOriginsRemaindersOnlyWhileTrailsAreOn) {
  // 1000 and -2000 less whole 48 m squares.
  EXPECT_EQ(trodden_view_.trail, (Vec4{40.0f, 16.0f, 1.0f / 48.0f, 1.0f}));
  EXPECT_EQ(plain_view_.trail[3], 0.0f);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(SnowPicture, FootprintsShowWhereTheyWerePressedAndNowhereElse) {
  ASSERT_EQ(trodden_.size(), std::size_t{kSnowSide} * kSnowSide);
  int deep = 0, unlit = 0, bluer = 0, clear = 0, kept = 0;
  double red_ratio = 0.0, blue_shift = 0.0;
  for (int y = 0; y < static_cast<int>(kSnowSide); ++y) {
    for (int x = 0; x < static_cast<int>(kSnowSide); ++x) {
      const std::optional<std::array<double, 2>> g = ground_at(trodden_view_, x, y);
      if (!g) continue;
      const std::array<float, 4>& t = trodden_[static_cast<std::size_t>(y) * kSnowSide + static_cast<std::size_t>(x)];
      const std::array<float, 4>& p = plain_[static_cast<std::size_t>(y) * kSnowSide + static_cast<std::size_t>(x)];
      if (!(p[0] + p[1] + p[2] > 0.0f)) continue;
      const double eye = std::hypot((*g)[0] - trodden_view_.eye[0], (*g)[1] - trodden_view_.eye[2]);
      const Pressed at = pressed_at((*g)[0] + kSnowOrigin[0], (*g)[1] + kSnowOrigin[2]);
      if (at.clear > 0.25) {
        // Four texels and more off every stamp's square: the ground is the untrodden one.
        ++clear;
        bool same = true;
        for (int k = 0; k < 3; ++k) same = same && std::abs(t[k] - p[k]) <= 2e-3f * std::max(1.0f, p[k]);
        kept += same ? 1 : 0;
        EXPECT_TRUE(same) << x << ", " << y << ": " << t[0] << " against " << p[0];
      } else if (at.depth > 0.6 && eye < 12.0) {
        // Deep in a print and well inside the square's fade: bluer in its shade whatever its walls' tilt
        // does to the light, and darker on the whole.
        ++deep;
        red_ratio += t[0] / p[0];
        if (!(t[0] > 1e-3f)) {  // a wall turned from the sun, which lights this ground alone
          ++unlit;
          continue;
        }
        const double shift = (t[2] / t[0]) / (p[2] / p[0]);
        bluer += shift > 1.05 ? 1 : 0;
        blue_shift += shift;
      }
    }
  }
  EXPECT_GT(clear, 2000);
  EXPECT_EQ(kept, clear);
  EXPECT_GT(deep, 40);
  EXPECT_LT(unlit, deep / 4);
  EXPECT_GE(bluer, (deep - unlit) * 95 / 100);
  EXPECT_GT(blue_shift / (deep - unlit), 1.2);
  EXPECT_LT(red_ratio / deep, 0.8);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::shots
