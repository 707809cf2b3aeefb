// The sample meadow on lavapipe through the game's paths (`ov_app/testing/meadow_scene.hpp`): chunk (0, 0)'s
// ground cover grown by the cover presenter's job and handed over by the frame sync's cover step, held to
// the picture kept beside the scene (the mean difference of the colour channels at most 2 of 255). A change
// that moves the meadow's look on purpose writes it anew with the shot tool, and a person looks at it before
// it is kept:
//
//   build/test/tools/render_shots/render_shots meadow src/ov_app/testing/pictures/meadow.png
#include "ov_app/testing/meadow_scene.hpp"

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

constexpr int kSide = 128;

TEST(MeadowPicture, TheSampleChunksCoverMatchesItsKeptPictureAndStandsOverTheBareGround) {
  std::unique_ptr<ov_render::Renderer> renderer = ov_render::testing::offscreen_renderer(kSide, kSide);
  MeadowCounts counts;
  const ov_render::FrameInput input = draw_sample_meadow(*renderer, &counts);
  const std::vector<std::array<float, 4>> meadow = ov_render::shots::read_rgba16f(*renderer, renderer->hdr_scene);
  EXPECT_GT(counts.grown, 1000u) << "the chunk grows its meadow";
  EXPECT_GT(counts.drawn, counts.grown / 2) << "most plants reach the pass (its stones are drawn as models)";
  const auto diff = kept_picture_difference(meadow, kSide, kSide, kept_pictures() / "meadow.png");
  ASSERT_TRUE(diff.has_value()) << diff.error();
  EXPECT_LE(*diff, 2.0);

  // The same frame with the cover's chunk taken out: the plants stand over much of the lower half (the near
  // meadow), and the sky at the top is untouched.
  ov_render::cover::CoverPass& cover = renderer->world.passes().cover;
  cover.chunks.clear();
  cover.boxes_stale = true;
  ov_render::frame(*renderer, input);
  renderer->device.poll(ov_gpu::PollType::Wait);
  const std::vector<std::array<float, 4>> bare = ov_render::shots::read_rgba16f(*renderer, renderer->hdr_scene);
  ASSERT_EQ(bare.size(), meadow.size());
  const auto changed = [&](int y0, int y1) {
    std::size_t n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const auto& a = meadow[static_cast<std::size_t>(y * kSide + x)];
        const auto& b = bare[static_cast<std::size_t>(y * kSide + x)];
        n += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 0.02f ? 1 : 0;
      }
    }
    return static_cast<double>(n) / static_cast<double>((y1 - y0) * kSide);
  };
  EXPECT_GT(changed(kSide / 2, kSide), 0.3) << "the near meadow is covered";
  EXPECT_EQ(changed(0, 8), 0.0) << "the sky is not";
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::testing
