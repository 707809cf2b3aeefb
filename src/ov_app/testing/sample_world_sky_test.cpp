// The sample world at the four times of day on lavapipe (`ov_app/testing/sample_world_sky.hpp`): the sample
// town under the air system's atmosphere, held to the pictures kept beside the sample sky's (the mean
// difference of the colour channels at most 2 of 255), with the ground several times brighter at noon than
// under the moon. A change that moves the look on purpose writes them anew with the shot tool, and a person looks at
// them before they are kept:
//
//   build/test/tools/render_shots/render_shots world-0.23 src/ov_app/testing/sample_sky/world-0.23.png
#include "ov_app/testing/sample_world_sky.hpp"

#include "ov_app/testing/kept_picture.hpp"
#include "ov_app/testing/sample_sky.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr std::uint32_t kWorldSkyW = 128, kWorldSkyH = 96;

// One renderer for the suite, at the size of `render_shots`'s world scenes; the mean brightness of each
// picture's lower half (the town's ground and houses) by time.
class WorldSkyPicture : public ::testing::TestWithParam<float> {
 protected:
  static void SetUpTestSuite() { renderer_ = ov_render::testing::offscreen_renderer(kWorldSkyW, kWorldSkyH).release(); }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }
  static inline ov_render::Renderer* renderer_ = nullptr;
  static inline std::map<float, double> ground_;
};

TEST_P(WorldSkyPicture, MatchesItsKeptPictureAndTheGroundFollowsTheLight) {
  const float t = GetParam();
  draw_sample_world(*renderer_, t);
  const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
  ASSERT_EQ(texels.size(), std::size_t{kWorldSkyW} * kWorldSkyH);
  const auto diff = kept_picture_difference(
      texels, kWorldSkyW, kWorldSkyH, kept_sample_sky() / (sample_world_scene(t) + ".png"));
  ASSERT_TRUE(diff.has_value()) << (diff ? "" : diff.error());
  EXPECT_LE(*diff, 2.0);

  double sum = 0.0;
  for (std::size_t k = texels.size() / 2; k < texels.size(); ++k) {
    const auto& c = texels[k];
    ASSERT_TRUE(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2])) << k;
    sum += 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  }
  ground_[t] = sum / static_cast<double>(texels.size() / 2);
  // Once noon and midnight are both drawn: noon's ground is several times brighter (3.8 times when the
  // pictures were kept: the moon and the lamps light the street at night).
  if (t == 0.73f && ground_.contains(0.23f)) {
    EXPECT_GT(ground_[0.23f], 2.5 * ground_[0.73f]);
  }
}

INSTANTIATE_TEST_SUITE_P(TimesOfDay, WorldSkyPicture, ::testing::ValuesIn(kSampleSkyTimes),
                         [](const ::testing::TestParamInfo<float>& info) {
                           return "At" + std::to_string(static_cast<int>(std::lround(info.param * 100.0f)));
                         });

}  // namespace
}  // namespace ov_app::testing
