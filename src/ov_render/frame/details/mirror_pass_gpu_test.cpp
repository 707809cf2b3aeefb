// The water mirror through whole frames on lavapipe: a tall box standing in a pond lands in the "water
// mirror" where its reflection projects through the plan's matrix (its foot under the water clipped), the
// water shows it where the mirror is on and the reflection map and sky where it is off, and a hidden sky
// plans and draws no mirror.
#include "ov_render/frame/details/mirror_pass.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/mirror.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ov_render::mirror {
namespace {

constexpr std::uint32_t kSide = 128;

// A rectangle of texels, [x0, x1) × [y0, y1).
struct TexelRect {
  float x0 = std::numeric_limits<float>::infinity(), y0 = std::numeric_limits<float>::infinity();
  float x1 = -std::numeric_limits<float>::infinity(), y1 = -std::numeric_limits<float>::infinity();
  bool empty() const { return !(x0 < x1 && y0 < y1); }
};

class MirrorFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer_ = testing::offscreen_renderer(kSide, kSide).release();
    shots::add_mirror_scene(*renderer_);
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }
  void SetUp() override { renderer_->mirror.enabled = true; }

  static std::vector<std::array<float, 4>> frame_picture(const FrameInput& input) {
    frame(*renderer_, input);
    return shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
  }

  static Renderer* renderer_;
};

Renderer* MirrorFrames::renderer_ = nullptr;

// Where the box above the water lands in the mirror's region: its eight corners from the water's level to
// its top through the plan's matrix.
TexelRect projected_box(const MirrorPlan& plan) {
  TexelRect r;
  const Vec3 lo = shots::kMirrorBoxLo, hi = shots::kMirrorBoxHi;
  for (const float x : {lo[0], hi[0]}) {
    for (const float y : {plan.level, hi[1]}) {
      for (const float z : {lo[2], hi[2]}) {
        const Vec4 c = ov_base::mat4_apply(plan.matrix, {x, y, z, 1.0f});
        const float tx = (c[0] / c[3] * 0.5f + 0.5f) * static_cast<float>(plan.region[0]);
        const float ty = (0.5f - c[1] / c[3] * 0.5f) * static_cast<float>(plan.region[1]);
        r.x0 = std::min(r.x0, tx);
        r.x1 = std::max(r.x1, tx);
        r.y0 = std::min(r.y0, ty);
        r.y1 = std::max(r.y1, ty);
      }
    }
  }
  r.x0 = std::clamp(r.x0, 0.0f, static_cast<float>(plan.region[0]));
  r.x1 = std::clamp(r.x1, 0.0f, static_cast<float>(plan.region[0]));
  r.y0 = std::clamp(r.y0, 0.0f, static_cast<float>(plan.region[1]));
  r.y1 = std::clamp(r.y1, 0.0f, static_cast<float>(plan.region[1]));
  return r;
}

// The screen pixel of a render-space point.
std::array<int, 2> pixel_of(const Mat4& view_proj, const Vec3& p) {
  const Vec4 c = ov_base::mat4_apply(view_proj, {p[0], p[1], p[2], 1.0f});
  return {static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * kSide), static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * kSide)};
}

TEST_F(MirrorFrames, ATallBoxLandsInTheMirrorWhereItsReflectionProjects) {
  frame(*renderer_, shots::mirror_input(kSide, kSide));
  ASSERT_TRUE(renderer_->mirror.plan.has_value());
  ASSERT_TRUE(renderer_->mirror.drawn);
  const MirrorPlan& plan = *renderer_->mirror.plan;
  EXPECT_EQ(plan.level, 0.0f);
  const ov_gpu::Extent3d size = renderer_->world.targets.water_mirror.size();
  ASSERT_EQ(size.width, kSide / 2) << "the default mirror scale, 0.5";
  ASSERT_LE(plan.region[0], size.width);
  ASSERT_LE(plan.region[1], size.height);

  const auto texels = shots::read_rgba16f(*renderer_, renderer_->world.targets.water_mirror);
  TexelRect seen;
  int outside = 0;
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = 0; x < size.width; ++x) {
      const auto& t = texels[y * size.width + x];
      if (!(t[0] + t[1] + t[2] > 1e-4f)) continue;
      if (x >= plan.region[0] || y >= plan.region[1]) ++outside;
      seen.x0 = std::min(seen.x0, static_cast<float>(x));
      seen.x1 = std::max(seen.x1, static_cast<float>(x + 1));
      seen.y0 = std::min(seen.y0, static_cast<float>(y));
      seen.y1 = std::max(seen.y1, static_cast<float>(y + 1));
      EXPECT_GT(t[0], t[1]) << "the box's red, at " << x << ", " << y;
    }
  }
  EXPECT_EQ(outside, 0) << "only the plan's region is drawn";
  const TexelRect want = projected_box(plan);
  ASSERT_FALSE(want.empty());
  ASSERT_FALSE(seen.empty());
  EXPECT_GT(want.y1 - want.y0, 4.0f) << "the reflection is several texels tall";
  EXPECT_NEAR(seen.x0, want.x0, 2.0f);
  EXPECT_NEAR(seen.x1, want.x1, 2.0f);
  EXPECT_NEAR(seen.y0, want.y0, 2.0f);
  EXPECT_NEAR(seen.y1, want.y1, 2.0f);
  // The box's foot under the water is clipped: taken down to its bottom the reflection would reach further.
  MirrorPlan deeper = plan;
  deeper.level = shots::kMirrorBoxLo[1];
  const TexelRect whole = projected_box(deeper);
  EXPECT_GT(std::max(std::abs(whole.y0 - want.y0), std::abs(whole.y1 - want.y1)), 3.0f);

  const water::MirrorFrame read = water_mirror(renderer_->mirror, {size.width, size.height});
  ASSERT_TRUE(read.present);
  EXPECT_FLOAT_EQ(read.used[0], static_cast<float>(plan.region[0]) / static_cast<float>(size.width));
  EXPECT_FLOAT_EQ(read.used[1], static_cast<float>(plan.region[1]) / static_cast<float>(size.height));
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(MirrorFrames, TheWaterShowsTheMirrorOnlyWhileItIsOn) {
  const FrameInput input = shots::mirror_input(kSide, kSide);
  const auto with = frame_picture(input);
  ASSERT_TRUE(renderer_->mirror.drawn);
  renderer_->mirror.enabled = false;
  const auto without = frame_picture(input);
  EXPECT_FALSE(renderer_->mirror.plan.has_value());
  EXPECT_FALSE(renderer_->mirror.drawn);
  EXPECT_FALSE(water_mirror(renderer_->mirror, {64, 64}).present) << "no stale mirror for the water";
  // On the water where the box's middle reflects, the mirror brings its red; the box itself is the same.
  const Mat4& camera = input.camera.view_proj;
  const float mid_x = 0.5f * (shots::kMirrorBoxLo[0] + shots::kMirrorBoxHi[0]);
  const float near_z = shots::kMirrorBoxHi[2];
  const auto [rx, ry] = pixel_of(camera, {mid_x, -0.5f * shots::kMirrorBoxHi[1], near_z});
  const auto [bx, by] = pixel_of(camera, {mid_x, 0.5f * shots::kMirrorBoxHi[1], near_z});
  ASSERT_TRUE(rx >= 0 && rx < static_cast<int>(kSide) && ry >= 0 && ry < static_cast<int>(kSide));
  const auto& on = with[static_cast<std::size_t>(ry) * kSide + static_cast<std::size_t>(rx)];
  const auto& off = without[static_cast<std::size_t>(ry) * kSide + static_cast<std::size_t>(rx)];
  EXPECT_GT(on[0] - on[2], off[0] - off[2] + 0.02f) << "red over blue at " << rx << ", " << ry;
  const auto& box_on = with[static_cast<std::size_t>(by) * kSide + static_cast<std::size_t>(bx)];
  const auto& box_off = without[static_cast<std::size_t>(by) * kSide + static_cast<std::size_t>(bx)];
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(box_on[k], box_off[k], 1e-3f) << k;
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(MirrorFrames, AHiddenSkyPlansNoMirrorAndTheSpansStay) {
  FrameInput input = shots::mirror_input(kSide, kSide);
  input.flags.sky_hidden = 1;
  frame(*renderer_, input);
  EXPECT_FALSE(renderer_->mirror.plan.has_value());
  EXPECT_FALSE(renderer_->mirror.drawn);
  std::vector<std::string> names;
  for (const auto& span : renderer_->stats.cpu_spans) names.push_back(span.name);
  const auto at = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at("prepare"), at("mirror plan"));
  EXPECT_LT(at("mirror plan"), at("models prepare"));
  EXPECT_LT(at("shadows"), at("mirror"));
  EXPECT_LT(at("mirror"), static_cast<std::ptrdiff_t>(names.size()));
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::mirror
