// A knight, a skeleton, a wolf and a horse standing on the sample world's hills, on lavapipe through the game's
// paths (`ov_app/testing/figures_world_scene.hpp`): posed by the figures presenter, the three beasts bound to
// the sample world's own models, drawn by whole frames; held to the picture kept beside the scenes (the mean
// difference of the colour channels at most 2 of 255). A change that moves the scene's look on purpose writes
// it anew with the shot tool, and a person looks at it before it is kept:
//
//   build/test/tools/render_shots/render_shots figures-world src/ov_app/testing/pictures/figures-world.png
//
// By night the row stands under the sample world's air, as a person sees it with
//
//   build/test/tools/render_shots/render_shots figures-world-0.73 night.png
#include "ov_app/testing/figures_world_scene.hpp"

#include "ov_app/testing/kept_picture.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr std::uint32_t kWidth = 320, kHeight = 240;

// The pixel a world point falls on.
std::array<int, 2> pixel_of(const ov_render::FrameInput& input, const std::array<double, 3>& p) {
  const ov_render::Vec4 c = ov_base::mat4_apply(
      input.camera.view_proj, {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 1.0f});
  return {static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * kWidth),
          static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * kHeight)};
}

// The mean over the pixels of a box (x0..x1, y0..y1, inclusive, held inside the picture) of `of` the pixel's
// index.
template <class Of> double box_mean(int x0, int y0, int x1, int y1, Of&& of) {
  x0 = std::clamp(x0, 0, static_cast<int>(kWidth) - 1);
  x1 = std::clamp(x1, 0, static_cast<int>(kWidth) - 1);
  y0 = std::clamp(y0, 0, static_cast<int>(kHeight) - 1);
  y1 = std::clamp(y1, 0, static_cast<int>(kHeight) - 1);
  double sum = 0.0;
  int count = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      sum += of(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x));
      ++count;
    }
  }
  return count > 0 ? sum / count : 0.0;
}

// The mean over a box of the largest channel difference between two pictures, in sRGB bytes.
double box_difference(const std::vector<std::array<float, 4>>& a, const std::vector<std::array<float, 4>>& b, int x0,
                      int y0, int x1, int y1) {
  return box_mean(x0, y0, x1, y1, [&](std::size_t i) {
    int most = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      most = std::max(
          most, std::abs(int{ov_render::shots::srgb_byte(a[i][k])} - int{ov_render::shots::srgb_byte(b[i][k])}));
    }
    return static_cast<double>(most);
  });
}

// One renderer for the suite: its world passes take most of a test's time to build, and both tests only read
// the two pictures. The row is drawn first, on the fresh renderer, as the shot tool draws it; then the same
// frame without the four.
class FiguresWorldPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer_ = ov_render::testing::offscreen_renderer(kWidth, kHeight).release();
    shot_ = new FiguresWorldShot(draw_figures_world_scene(*renderer_));
    with_ = new std::vector<std::array<float, 4>>(ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene));
    bare_ = new FiguresWorldShot(draw_figures_world_scene(*renderer_, false));
    without_ = new std::vector<std::array<float, 4>>(ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene));
  }
  static void TearDownTestSuite() {
    delete without_;
    delete bare_;
    delete with_;
    delete shot_;
    delete renderer_;
    without_ = nullptr;
    bare_ = nullptr;
    with_ = nullptr;
    shot_ = nullptr;
    renderer_ = nullptr;
  }
  static inline ov_render::Renderer* renderer_ = nullptr;
  static inline FiguresWorldShot* shot_ = nullptr;
  static inline FiguresWorldShot* bare_ = nullptr;
  static inline std::vector<std::array<float, 4>>* with_ = nullptr;
  static inline std::vector<std::array<float, 4>>* without_ = nullptr;
};

TEST_F(FiguresWorldPicture, TheFourStandingOnTheSampleWorldsHillsMatchTheirKeptPicture) {
  const FiguresWorldShot& shot = *shot_;
  EXPECT_EQ(shot.pushed, 4u);
  // The knight is two instances, its dressed body and its kit.
  EXPECT_EQ(shot.on_models, 5u) << "the knight, the skeleton, the wolf and the horse through the sample world's models";
  const auto diff = kept_picture_difference(*with_, kWidth, kHeight, kept_pictures() / "figures-world.png");
  ASSERT_TRUE(diff.has_value()) << diff.error();
  EXPECT_LE(*diff, 2.0);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// What a person sees: over each being's place, from its feet to about its height, the picture differs from the
// same frame without the four; and beside the row, where nobody stands, it does not.
TEST_F(FiguresWorldPicture, EachFigureCoversThePixelsWhereItStands) {
  const FiguresWorldShot& shot = *shot_;
  const std::vector<std::array<float, 4>>& with = *with_;
  const std::vector<std::array<float, 4>>& without = *without_;
  EXPECT_EQ(bare_->pushed, 0u);
  // Each one's height over its ground point: the knight, the skeleton, the wolf, the horse's withers.
  constexpr std::array<double, 4> kTall{1.7, 1.7, 0.7, 1.5};
  for (std::size_t k = 0; k < shot.beings.size(); ++k) {
    const std::array<double, 3>& p = shot.beings[k];
    const std::array<int, 2> foot = pixel_of(shot.input, p);
    const std::array<int, 2> top = pixel_of(shot.input, {p[0], p[1] + kTall[k], p[2]});
    ASSERT_TRUE(foot[0] >= 0 && foot[0] < static_cast<int>(kWidth) && top[1] >= 0 &&
                foot[1] < static_cast<int>(kHeight))
        << "being " << k << " stands out of the picture";
    // A narrow box up the middle of the figure: most of it is the figure. How far a figure stands out from what
    // is behind it depends on the light (the horse's bay coat in the morning's shade is near the shaded grass),
    // so the bound is five times what the boxes where nobody stands may differ.
    const int half = std::max(2, (foot[1] - top[1]) / 12);
    EXPECT_GT(box_difference(with, without, foot[0] - half, top[1] + 2, foot[0] + half, foot[1] - 2), 10.0)
        << "being " << k << " at " << foot[0] << ", " << foot[1];
  }
  // Well left of the knight and above the row's heads: the same ground and sky in both.
  const std::array<int, 2> left = pixel_of(shot.input, {shot.beings[0][0] - 2.0, shot.beings[0][1], shot.beings[0][2]});
  EXPECT_LT(box_difference(with, without, left[0] - 8, left[1] - 20, left[0] + 8, left[1]), 2.0);
  const std::array<int, 2> sky = pixel_of(shot.input, {shot.beings[2][0], shot.beings[2][1] + 4.0, shot.beings[2][2]});
  EXPECT_LT(box_difference(with, without, sky[0] - 10, sky[1] - 10, sky[0] + 10, sky[1]), 2.0);
}

// The mean over a box of the picture's luma in sRGB bytes: how bright a person sees it.
double box_luma(const std::vector<std::array<float, 4>>& picture, int x0, int y0, int x1, int y1) {
  return box_mean(x0, y0, x1, y1, [&](std::size_t i) {
    const std::array<float, 4>& c = picture[i];
    return 0.2126 * ov_render::shots::srgb_byte(c[0]) + 0.7152 * ov_render::shots::srgb_byte(c[1]) +
           0.0722 * ov_render::shots::srgb_byte(c[2]);
  });
}

// The same row at night under the sample world's air, the moon high (0.73) and low before dawn (0.93), over the
// viewer's shoulders, with no lamp near: the moon is the light a foe met in the dark is seen by. Each time is
// drawn with the four and without them on one renderer.
class FiguresWorldByNight : public ::testing::Test {
 protected:
  static constexpr std::array<float, 2> kTimes{0.73f, 0.93f};
  static void SetUpTestSuite() {
    renderer_ = ov_render::testing::offscreen_renderer(kWidth, kHeight).release();
    for (std::size_t k = 0; k < kTimes.size(); ++k) {
      shots_[k] = draw_figures_world_scene(*renderer_, true, kTimes[k]);
      with_[k] = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
      draw_figures_world_scene(*renderer_, false, kTimes[k]);
      without_[k] = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
    }
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }
  static inline ov_render::Renderer* renderer_ = nullptr;
  static inline std::array<FiguresWorldShot, kTimes.size()> shots_{};
  static inline std::array<std::vector<std::array<float, 4>>, kTimes.size()> with_{};
  static inline std::array<std::vector<std::array<float, 4>>, kTimes.size()> without_{};
};

// Over the wolf's body a person sees the wolf: brighter than the night ground that lies there without it, and
// bright enough to be made out at all; its grey coat lit by the moon as the sky computation gives the moon.
TEST_F(FiguresWorldByNight, TheWolfStandsOutOfTheNightGroundInTheMoonlight) {
  for (std::size_t k = 0; k < kTimes.size(); ++k) {
    const FiguresWorldShot& shot = shots_[k];
    ASSERT_EQ(shot.pushed, 4u);
    const std::array<double, 3>& wolf = shot.beings[2];
    const std::array<int, 2> foot = pixel_of(shot.input, wolf);
    const std::array<int, 2> top = pixel_of(shot.input, {wolf[0], wolf[1] + 0.7, wolf[2]});
    // The body, between the legs' tops and the back, a little off the middle where it stands broadside.
    const int half = std::max(2, (foot[1] - top[1]) / 6);
    const int body_y = top[1] + (foot[1] - top[1]) / 4;
    const double on_wolf = box_luma(with_[k], foot[0] - half, body_y - half, foot[0] + half, body_y + half);
    const double ground = box_luma(without_[k], foot[0] - half, body_y - half, foot[0] + half, body_y + half);
    EXPECT_GT(on_wolf, 15.0) << "time " << kTimes[k] << ": the wolf at " << foot[0] << ", " << body_y;
    EXPECT_GT(on_wolf, ground + 8.0) << "time " << kTimes[k] << ": the ground there " << ground;
  }
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::testing
