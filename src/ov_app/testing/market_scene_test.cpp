// The sample realm's market on lavapipe through the game's paths (`ov_app/testing/market_scene.hpp`): the
// market's east edge, a horse team's cart crossing it and the realm's rowboat on the pond beyond, rowed by the
// knight in a frame of the scripted feed over the sample realm, held to the picture kept beside the scenes
// (the mean difference of the colour channels at most 2 of 255). A change that moves the scene's look on
// purpose writes it anew with the shot tool, and a person looks at it before it is kept:
//
//   build/test/tools/render_shots/render_shots market src/ov_app/testing/pictures/market.png
#include "ov_app/testing/market_scene.hpp"

#include "ov_app/testing/kept_picture.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr std::uint32_t kMarketWidth = 320, kMarketHeight = 240;

// The linear colour at the pixel a world point falls on.
std::array<float, 4> at(const std::vector<std::array<float, 4>>& texels, const ov_render::FrameInput& input,
                        const std::array<double, 3>& p) {
  const ov_render::Vec4 c = ov_base::mat4_apply(
      input.camera.view_proj, {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 1.0f});
  const int x = static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * kMarketWidth);
  const int y = static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * kMarketHeight);
  EXPECT_TRUE(x >= 0 && x < static_cast<int>(kMarketWidth) && y >= 0 && y < static_cast<int>(kMarketHeight))
      << p[0] << ", " << p[2];
  return texels[static_cast<std::size_t>(std::clamp(y, 0, static_cast<int>(kMarketHeight) - 1)) * kMarketWidth +
                static_cast<std::size_t>(std::clamp(x, 0, static_cast<int>(kMarketWidth) - 1))];
}

TEST(MarketPicture, TheMarketWithACartAndTheRowedBoatOnThePondMatchesItsKeptPicture) {
  auto renderer = ov_render::testing::offscreen_renderer(kMarketWidth, kMarketHeight);
  const MarketShot shot = draw_market_scene(*renderer);
  EXPECT_EQ(shot.hulls, 1u);
  EXPECT_EQ(shot.rowers, 1u) << "the knight at the oars";
  EXPECT_NE(shot.rower, 0u) << "the simulation seats him there";
  EXPECT_EQ(shot.cart_figures, 4u) << "the horse, the cart body and its two wheels";
  const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*renderer, renderer->hdr_scene);
  const auto diff = kept_picture_difference(texels, kMarketWidth, kMarketHeight, kept_pictures() / "market.png");
  ASSERT_TRUE(diff.has_value()) << diff.error();
  EXPECT_LE(*diff, 2.0);
  // The hull's oiled wood and the cart's boards show where they stand: redder than blue, unlike the water
  // and the sky.
  for (const std::array<double, 3>& p : {shot.boat, shot.cart}) {
    const std::array<float, 4> c = at(texels, shot.input, {p[0], p[1] + 0.3, p[2]});
    EXPECT_GT(c[0], c[2]) << p[0] << ", " << p[1] << ", " << p[2];
  }
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::testing
