// The frame sync's weather on lavapipe: the rain scene (shafts, a bolt and rain made by the weather steps)
// and the mist scene (the low layer and a bank) drawn at 96 × 96 and measured: what brightens the grey
// backdrop, in which third of the picture, and how much; and the dusk scene, the same weather under the sky
// pass's clouds.
#include "ov_app/testing/weather_scene.hpp"

#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace ov_app {
namespace {

constexpr std::uint32_t kSide = 96;

class WeatherPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { renderer_ = ov_render::testing::offscreen_renderer(kSide, kSide).release(); }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }

  // Pixels brighter than the backdrop, per third of the picture (top, middle, bottom), and the brightest value.
  struct Counts {
    int top = 0;
    int middle = 0;
    int bottom = 0;
    float brightest = 0.0f;
  };
  static Counts measure() {
    const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
    Counts c;
    for (std::size_t k = 0; k < texels.size(); ++k) {
      const float v = (texels[k][0] + texels[k][1] + texels[k][2]) / 3.0f;
      c.brightest = std::max(c.brightest, v);
      if (v <= testing::kWeatherBackdrop + 0.01f) continue;
      const std::size_t row = k / kSide;
      (row < kSide / 3 ? c.top : row < 2 * kSide / 3 ? c.middle : c.bottom) += 1;
    }
    return c;
  }

  static ov_render::Renderer* renderer_;
};
ov_render::Renderer* WeatherPicture::renderer_ = nullptr;

TEST_F(WeatherPicture, ShaftsBoltAndRainShow) {
  const testing::WeatherShot shot = testing::draw_weather_scene(*renderer_, testing::WeatherScene::Rain);
  EXPECT_EQ(shot.shafts, 28u);
  EXPECT_GT(shot.bolt_vertices, 0u);
  EXPECT_GT(shot.drops, 3000u);
  const Counts c = measure();
  // The view looks up, so the horizon lies in the middle third: the shafts stand on it, under the cloud base;
  // the rain streaks cover the whole picture.
  EXPECT_GT(c.middle, c.top + static_cast<int>(kSide * kSide / 20)) << c.top << " " << c.middle;
  EXPECT_GT(c.top, 150) << c.top;
  EXPECT_GT(c.bottom, 50) << c.bottom;
  EXPECT_GT(c.brightest, 0.5f) << "the bolt";
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(WeatherPicture, MistLiesOnTheGround) {
  const testing::WeatherShot shot = testing::draw_weather_scene(*renderer_, testing::WeatherScene::Mist);
  EXPECT_GT(shot.mist_parts, 100u);
  EXPECT_EQ(shot.mist_banks, 1u);
  const Counts c = measure();
  // The view looks a little down over flat ground: the low layer and the bank lie along the horizon, in the
  // middle third, with nothing in the sky above them.
  EXPECT_GT(c.middle, static_cast<int>(kSide * kSide / 10)) << c.top << " " << c.middle << " " << c.bottom;
  EXPECT_GT(c.middle, 2 * c.top) << "the mist lies low";
  EXPECT_GT(c.middle, c.bottom);
  EXPECT_LT(c.brightest, 1.0f);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// The dusk scene: the weather over the sky pass's clouds instead of the backdrop. The sky covers every pixel
// (none is left at the clear or unwritten), the weather passes all draw over it, and nothing is not a number.
TEST_F(WeatherPicture, UnderTheDuskSkyTheShaftsMistBoltAndRainAllDraw) {
  const testing::WeatherShot shot = testing::draw_weather_scene(*renderer_, testing::WeatherScene::Dusk);
  EXPECT_EQ(shot.shafts, 28u);
  EXPECT_GT(shot.bolt_vertices, 0u);
  EXPECT_GT(shot.drops, 3000u);
  EXPECT_EQ(shot.mist_banks, 1u);
  EXPECT_GT(shot.mist_parts, 100u);
  const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
  float darkest = 1e9f, brightest = 0.0f;
  for (const auto& t : texels) {
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(t[k]));
    const float v = (t[0] + t[1] + t[2]) / 3.0f;
    darkest = std::min(darkest, v);
    brightest = std::max(brightest, v);
  }
  EXPECT_GT(darkest, 2.0f * testing::kWeatherBackdrop) << "the dusk sky behind everything";
  EXPECT_GT(brightest, 1.0f) << "the bolt";
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app
