#include "ov_app/testing/kept_picture.hpp"
#include "ov_app/testing/sample_sky.hpp"
#include "ov_assets/image/png.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr std::uint32_t kW = 128, kH = 96;

// The sample world's sky, drawn at the size of `render_shots`'s air scenes, whose pictures are the goldens.
class SampleSkyPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { renderer_ = ov_render::testing::offscreen_renderer(kW, kH).release(); }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }

  struct Shot {
    SampleSky sky;
    std::vector<std::uint8_t> rgb;  // sRGB bytes, rows from the top
    std::vector<float> luma;        // linear, per pixel
  };
  static Shot shot(float time_of_day) {
    Shot s{.sky = draw_sample_sky(*renderer_, time_of_day), .rgb = {}, .luma = {}};
    for (const auto& t : ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene)) {
      for (int k = 0; k < 3; ++k) s.rgb.push_back(ov_render::shots::srgb_byte(t[k]));
      s.luma.push_back(0.2126f * t[0] + 0.7152f * t[1] + 0.0722f * t[2]);
    }
    return s;
  }
  static float mean(const std::vector<float>& v) {
    double sum = 0.0;
    for (const float x : v) sum += x;
    return static_cast<float>(sum / static_cast<double>(v.size()));
  }

  static inline ov_render::Renderer* renderer_ = nullptr;
};

std::vector<std::uint8_t> golden_rgb(float time_of_day) {
  const std::string path = (kept_sample_sky() / (sample_sky_scene(time_of_day) + ".png")).string();
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto image = ov_assets::image::decode_png(bytes);
  if (!image || image->width != kW || image->height != kH) {
    ADD_FAILURE() << path << " is not a " << kW << " x " << kH << " picture";
    return {};
  }
  std::vector<std::uint8_t> rgb;
  const auto px = image->pixels.bytes();
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) rgb.insert(rgb.end(), {px[i], px[i + 1], px[i + 2]});
  return rgb;
}

// The pictures of `render_shots air-T`, kept beside the test library, are the goldens: a change of the
// sky, the air or the region look that moves them asks for new goldens written by the tool (and looked at).
TEST_F(SampleSkyPicture, TheFourTimesOfDayMatchTheirGoldensWithinTwoLevelsOnAverage) {
  for (const float t : kSampleSkyTimes) {
    SCOPED_TRACE(sample_sky_scene(t));
    const Shot s = shot(t);
    const std::vector<std::uint8_t> golden = golden_rgb(t);
    ASSERT_EQ(golden.size(), s.rgb.size());
    double diff = 0.0;
    for (std::size_t i = 0; i < golden.size(); ++i) diff += std::abs(int{golden[i]} - int{s.rgb[i]});
    EXPECT_LE(diff / static_cast<double>(golden.size()), 2.0);
  }
}

// Apart from the goldens: a day sky has no black pixel anywhere, night is far darker than noon and lit
// by the moon, and the brightest pixels at night are the moon's disc, where the key light's direction projects.
TEST_F(SampleSkyPicture, DaySkiesAreLitEverywhereAndTheNightShowsTheMoonWhereTheKeyLightIs) {
  const Shot noon = shot(0.23f);
  const Shot dusk = shot(0.47f);
  const Shot night = shot(0.73f);
  const Shot dawn = shot(0.98f);
  for (const Shot* s : {&noon, &dusk, &dawn}) {
    EXPECT_GT(*std::min_element(s->luma.begin(), s->luma.end()), 0.02f);
    for (const float l : s->luma) ASSERT_TRUE(std::isfinite(l));
  }
  EXPECT_GT(mean(noon.luma), 8.0f * mean(night.luma));
  EXPECT_GT(mean(night.luma), 0.0f);

  // The key light at night is the moon, above the horizon at its highest.
  const auto& key = night.sky.air.tail.sun_dir;
  EXPECT_EQ(key, night.sky.air.tail.moon);
  EXPECT_GT(key[1], 0.5f);
  const ov_render::Vec4 clip =
      ov_base::mat4_apply(night.sky.input.camera.view_proj, {key[0], key[1], key[2], 0.0f});
  ASSERT_GT(clip[3], 0.0f);
  const float px = (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(kW);
  const float py = (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(kH);
  // The disc is mottled: its centre is the middle of the pixels above half the brightest.
  const float top = *std::max_element(night.luma.begin(), night.luma.end());
  double sx = 0.0, sy = 0.0, n = 0.0;
  for (std::size_t i = 0; i < night.luma.size(); ++i) {
    if (night.luma[i] < 0.5f * top) continue;
    sx += static_cast<double>(i % kW) + 0.5;
    sy += static_cast<double>(i / kW) + 0.5;
    n += 1.0;
  }
  EXPECT_NEAR(sx / n, px, 1.5);
  EXPECT_NEAR(sy / n, py, 1.5);
}

}  // namespace
}  // namespace ov_app::testing
