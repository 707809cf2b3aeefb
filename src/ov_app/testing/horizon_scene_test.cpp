// The sample horizon on lavapipe through the game's paths (`ov_app/testing/horizon_scene.hpp`): the sample
// world's far land chosen and built by the far meshes presenter and handed over by the frame sync's far step,
// held to the picture kept beside the scene (the mean difference of the colour channels at most 2 of 255). A
// change that moves the horizon's look on purpose writes it anew with the shot tool, and a person looks at it
// before it is kept:
//
//   build/test/tools/render_shots/render_shots horizon src/ov_app/testing/pictures/horizon.png
#include "ov_app/testing/horizon_scene.hpp"

#include "ov_app/testing/kept_picture.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/frame/details/world/passes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr int kHorizonWidth = 256, kHorizonHeight = 128;

TEST(HorizonPicture, TheSampleFarLandMatchesItsKeptPictureAndFillsTheViewUnderTheSky) {
  std::unique_ptr<ov_render::Renderer> renderer = ov_render::testing::offscreen_renderer(kHorizonWidth, kHorizonHeight);
  HorizonCounts counts;
  const ov_render::FrameInput input = draw_sample_horizon(*renderer, &counts);
  const std::vector<std::array<float, 4>> land = ov_render::shots::read_rgba16f(*renderer, renderer->hdr_scene);
  EXPECT_GT(counts.drawn, 4u) << "fine tiles, coarse blocks and the beyond maps";
  EXPECT_EQ(counts.tiles, counts.drawn) << "one far record a drawn mesh";
  const auto diff =
      kept_picture_difference(land, kHorizonWidth, kHorizonHeight, kept_pictures() / "horizon.png");
  ASSERT_TRUE(diff.has_value()) << diff.error();
  EXPECT_LE(*diff, 2.0);

  // The same frame without the far records: the land covers the lower half, the sky at the top is the same.
  ov_render::far::FarPass& far = renderer->world.passes().far;
  far.tiles.clear();
  far.version += 1;
  ov_render::frame(*renderer, input);
  ov_render::frame(*renderer, input);
  renderer->device.poll(ov_gpu::PollType::Wait);
  const std::vector<std::array<float, 4>> bare = ov_render::shots::read_rgba16f(*renderer, renderer->hdr_scene);
  ASSERT_EQ(bare.size(), land.size());
  const auto changed = [&](int y0, int y1) {
    std::size_t n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < kHorizonWidth; ++x) {
        const auto& a = land[static_cast<std::size_t>(y * kHorizonWidth + x)];
        const auto& b = bare[static_cast<std::size_t>(y * kHorizonWidth + x)];
        n += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 0.02f ? 1 : 0;
      }
    }
    return static_cast<double>(n) / static_cast<double>((y1 - y0) * kHorizonWidth);
  };
  EXPECT_GT(changed(kHorizonHeight * 3 / 4, kHorizonHeight), 0.95) << "the land under the eye";
  EXPECT_LT(changed(0, 4), 0.05) << "the sky over the horizon";
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::testing
