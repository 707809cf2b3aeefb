// The sample town's persons on lavapipe through the game's paths (`ov_app/testing/townsfolk_scene.hpp`): the
// town's game a second into play from the knight's eyes, drawn with its persons and without them. The shot
// tool writes the same picture for a person to look at:
//
//   build/test/tools/render_shots/render_shots townsfolk townsfolk.png
#include "ov_app/testing/townsfolk_scene.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr int kTownsfolkWidth = 192;
constexpr int kTownsfolkHeight = 128;

// Every person the knight has in view within 30 m shows in the picture: somewhere between its feet and its
// head's height over them the picture with the townsfolk differs from the one without. None of them is
// hidden under the ground, as the persons at home in their houses were while the houses' floors lay at the
// flat test town's height 0, 20 m under the sample world's grass.
TEST(TownsfolkPicture, EveryPersonInTheKnightsViewShowsOverTheGround) {
  auto renderer = ov_render::testing::offscreen_renderer(kTownsfolkWidth, kTownsfolkHeight);
  const TownsfolkShot with = draw_sample_townsfolk(*renderer, true);
  const std::vector<std::array<float, 4>> folk = ov_render::shots::read_rgba16f(*renderer, renderer->hdr_scene);
  const TownsfolkShot without = draw_sample_townsfolk(*renderer, false);
  const std::vector<std::array<float, 4>> bare = ov_render::shots::read_rgba16f(*renderer, renderer->hdr_scene);
  ASSERT_EQ(folk.size(), std::size_t{kTownsfolkWidth} * kTownsfolkHeight);
  ASSERT_EQ(bare.size(), folk.size());
  EXPECT_GE(with.pushed, 20u);
  EXPECT_EQ(without.pushed, 0u);

  const auto changed = [&](std::size_t i) {
    return std::fabs(folk[i][0] - bare[i][0]) + std::fabs(folk[i][1] - bare[i][1]) +
               std::fabs(folk[i][2] - bare[i][2]) >
           0.05f;
  };
  // The pixel a world point falls on, none outside the picture or behind the eye.
  const auto pixel = [&](double x, double y, double z) -> std::optional<std::array<int, 2>> {
    const ov_render::Vec4 c = ov_base::mat4_apply(
        with.input.camera.view_proj, {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 1.0f});
    if (c[3] <= 0.0f) return std::nullopt;
    const int px = static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * kTownsfolkWidth);
    const int py = static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * kTownsfolkHeight);
    if (px < 2 || px >= kTownsfolkWidth - 2 || py < 0 || py >= kTownsfolkHeight) return std::nullopt;
    return std::array<int, 2>{px, py};
  };
  const ov_render::Vec3 eye = with.input.camera.eye;
  std::size_t in_view = 0;
  for (const auto& [x, y, z] : with.persons) {
    if (std::hypot(x - eye[0], z - eye[2]) > 30.0) continue;
    const auto feet = pixel(x, y + 0.1, z);
    const auto head = pixel(x, y + 1.5, z);
    if (!feet || !head) continue;
    ++in_view;
    std::size_t seen = 0;
    for (int py = std::max(head->at(1) - 2, 0); py <= std::min(feet->at(1) + 2, kTownsfolkHeight - 1); ++py) {
      for (int px = feet->at(0) - 2; px <= feet->at(0) + 2; ++px) {
        seen += changed(static_cast<std::size_t>(py) * kTownsfolkWidth + static_cast<std::size_t>(px)) ? 1 : 0;
      }
    }
    EXPECT_GT(seen, 3u) << "the person at " << x << ", " << y << ", " << z;
  }
  EXPECT_GE(in_view, 5u) << "the persons at home in the houses' row before the knight are in his view";
}

}  // namespace
}  // namespace ov_app::testing
