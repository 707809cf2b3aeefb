// The sample town on lavapipe through the game's paths (`ov_app/testing/town_scene.hpp`): chunk (0, 0)'s
// ground, walls, kit pieces and oaks by day and at dusk, held to the pictures kept beside the scene (the mean
// difference of the colour channels at most 2 of 255). A change that moves the town's look on purpose
// writes them anew with the shot tool, and a person looks at them before they are kept:
//
//   build/test/tools/render_shots/render_shots town src/ov_app/testing/pictures/town.png
//   build/test/tools/render_shots/render_shots dusk src/ov_app/testing/pictures/dusk.png
#include "ov_app/testing/town_scene.hpp"

#include "ov_app/testing/kept_picture.hpp"
#include "ov_render/core/mat4.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr int kTownSide = 256;

struct Drawn {
  ov_render::FrameInput input;
  std::vector<std::array<float, 4>> texels;
};

// One renderer for the suite: its world passes are built once.
class TownPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { renderer_ = ov_render::testing::offscreen_renderer(kTownSide, kTownSide).release(); }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }

  static Drawn draw(TownHour hour) {
    Drawn d{draw_sample_town(*renderer_, hour), {}};
    d.texels = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
    return d;
  }

  static inline ov_render::Renderer* renderer_ = nullptr;
};

// The mean difference of the colour channels between the picture (as the shot tool writes it) and the kept one.
double mean_difference(const std::vector<std::array<float, 4>>& texels, const std::string& kept) {
  const auto diff = kept_picture_difference(texels, kTownSide, kTownSide, kept_pictures() / kept);
  EXPECT_TRUE(diff.has_value()) << (diff ? "" : diff.error());
  return diff.value_or(255.0);
}

// The linear colour at the pixel a world point falls on.
std::array<float, 4> at(const Drawn& d, ov_render::Vec4 p) {
  const ov_render::Vec4 c = ov_render::mat4_apply(d.input.camera.view_proj, p);
  const int x = static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * kTownSide);
  const int y = static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * kTownSide);
  EXPECT_TRUE(x >= 0 && x < kTownSide && y >= 0 && y < kTownSide) << p[0] << ", " << p[2];
  return d
      .texels[static_cast<std::size_t>(std::clamp(y, 0, kTownSide - 1) * kTownSide + std::clamp(x, 0, kTownSide - 1))];
}

TEST_F(TownPicture, TheSampleChunkByDayAndAtDuskMatchesItsKeptPicturesWithTheStreetLampsPoolAndLitPanes) {
  const Drawn day = draw(TownHour::Day);
  EXPECT_LE(mean_difference(day.texels, "town.png"), 2.0);
  const Drawn dusk = draw(TownHour::Dusk);
  EXPECT_LE(mean_difference(dusk.texels, "dusk.png"), 2.0);

  // The lamp between the two front houses (20, 23.3, 16) burns at dusk: the street under it is several times
  // brighter than the street 10 m on, beyond its 9 m reach; by day no lamp but the flames burns.
  const ov_render::Vec4 under{20.0f, 20.3f, 16.0f, 1.0f};
  const ov_render::Vec4 beyond{20.0f, 20.3f, 26.0f, 1.0f};
  const auto sum = [](const std::array<float, 4>& c) { return c[0] + c[1] + c[2]; };
  EXPECT_GT(sum(at(dusk, under)), 3.0f * sum(at(dusk, beyond)));
  EXPECT_GT(at(dusk, under)[0], at(dusk, under)[2]) << "the lamp's light is warm";
  EXPECT_GT(dusk.input.light.lamp_colors[0][0], 0.0f);
  EXPECT_LT(sum(at(day, under)) / sum(at(day, beyond)), 1.5f);
  // The back row's panes glow by their households' hours at dusk (18.24, between wake and bed) and not by day.
  const ov_render::Vec4 pane{14.2f, 21.55f, 23.97f, 1.0f};
  EXPECT_GT(at(dusk, pane)[0], 2.0f * at(day, pane)[0]);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::testing
