#include "ov_render/testing/shots/lod.hpp"

#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <array>

namespace ov_render::shots {
namespace {

// The level whose colour a lit pixel is a shade of, by its red-to-green ratio; −1 for the sky and mixtures.
int level_of(const std::array<float, 4>& p) {
  if (p[2] > 0.5f * std::max(p[0], p[1]) || p[1] <= 0.0f) return -1;
  const float q = p[0] / p[1];
  if (q < 0.3f) return 0;
  if (q > 0.9f && q < 1.2f) return 1;
  if (q > 1.8f && q < 2.5f) return 2;
  if (q > 7.0f) return 3;
  return -1;
}

TEST(LodShot, TheStreetShowsFourLevelBandsAndEndsInSky) {
  auto r = ov_render::testing::offscreen_renderer(kLodShotWidth, kLodShotHeight);
  draw_lod_shot(*r);
  const auto texels = read_rgba16f(*r, r->hdr_scene);
  ASSERT_EQ(texels.size(), std::size_t{kLodShotWidth} * kLodShotHeight);
  std::array<int, 4> counts{};
  for (const auto& t : texels) {
    const int level = level_of(t);
    if (level >= 0) ++counts[static_cast<std::size_t>(level)];
  }
  for (int level = 0; level < 4; ++level) EXPECT_GT(counts[static_cast<std::size_t>(level)], 5) << level;
  // The near cubes (finest level) fill more of the picture than the far ones.
  EXPECT_GT(counts[0], counts[3]);
  // The top row is sky: the cubes past 80 m are culled.
  const auto& top = texels[kLodShotWidth / 2];
  EXPECT_NEAR(top[0], 0.55f, 0.01f);
  EXPECT_NEAR(top[2], 0.8f, 0.01f);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::shots
