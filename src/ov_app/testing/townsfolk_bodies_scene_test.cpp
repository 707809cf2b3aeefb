// The sample realm's townsfolk on the body models, on lavapipe (`ov_app/testing/townsfolk_bodies_scene.hpp`).
// The shot tool writes the same picture for a person to look at:
//
//   build/test/tools/render_shots/render_shots townsfolk-bodies townsfolk-bodies.png
#include "ov_app/testing/townsfolk_bodies_scene.hpp"

#include "ov_app/present/people/acts.hpp"
#include "ov_app/present/people/sync_figures.hpp"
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

constexpr int kWide = 256;
constexpr int kHigh = 160;

// A man, a woman and a child of the realm side by side are drawn at heights and shoulder widths of their own,
// read off the picture: each figure's covered rows from its head to its feet, and its widest row of the upper
// fifth of its height below the head (shoulders and arms). Each is pushed on its own body's sheet, unscaled,
// with the parts its looks chose; the keeper keeps the general store and the craftsman saws at his station.
TEST(TownsfolkBodiesPicture, AManAWomanAndAChildStandOnTheirOwnBodiesAndTheKeeperAndTheWorkerPlayTheirActs) {
  auto renderer = ov_render::testing::offscreen_renderer(kWide, kHigh);
  ov_ecs::World world;
  const TownsfolkBodiesShot shot = draw_townsfolk_bodies(*renderer, world, {-1.0, -1.0, -1.0, 1.0});
  const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*renderer, renderer->hdr_scene);
  ASSERT_EQ(texels.size(), std::size_t{kWide} * kHigh);
  const people::People& folk = world.resource<game::TownFigures>().people;
  const ov_render::figures::FigureFrame& frame = renderer->figures.frame;

  const auto column = [&](double x, double y) {
    const ov_render::Vec4 c = ov_base::mat4_apply(
        shot.view.view_proj, {static_cast<float>(x), static_cast<float>(y), static_cast<float>(kBodiesRowZ), 1.0f});
    return std::array<int, 2>{static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * kWide),
                              static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * kHigh)};
  };
  struct Measured {
    int height = 0;
    int shoulders = 0;
  };
  std::array<Measured, 3> measured;
  for (std::size_t k = 0; k < 3; ++k) {
    const people::PersonRecord* person = people::find_person(folk, shot.persons[k]);
    ASSERT_NE(person, nullptr) << k;
    EXPECT_EQ(person->dress.row, k + 1) << k;  // man 1, woman 2, child 3
    // Pushed on its body's sheet, unscaled, with its looks' parts.
    bool pushed = false;
    for (const ov_render::figures::FigureInstance& instance : frame.instances) {
      if (instance.motion_key != shot.persons[k] || instance.sheet != folk.bodies[k]->sheet) continue;
      pushed = true;
      EXPECT_EQ(instance.parts, person->dress.look.part_mask);
      const auto& axis = instance.transform[0];
      EXPECT_NEAR(std::hypot(axis[0], axis[1], axis[2]), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(pushed) << k;

    const int left = column(kBodiesRowX[k] - 0.38, 0.0)[0], right = column(kBodiesRowX[k] + 0.38, 0.0)[0];
    int top = kHigh, bottom = -1;
    std::vector<int> widths(kHigh, 0);
    for (int py = 0; py < kHigh; ++py) {
      int lo = kWide, hi = -1;
      for (int px = std::max(left, 0); px <= std::min(right, kWide - 1); ++px) {
        if (texels[static_cast<std::size_t>(py) * kWide + static_cast<std::size_t>(px)][0] < 0.0f) continue;
        lo = std::min(lo, px);
        hi = std::max(hi, px);
      }
      if (hi < 0) continue;
      widths[static_cast<std::size_t>(py)] = hi - lo + 1;
      top = std::min(top, py);
      bottom = std::max(bottom, py);
    }
    ASSERT_GE(bottom, top) << "person " << k << " is not in the picture";
    measured[k].height = bottom - top + 1;
    const int from = top + measured[k].height / 8, to = top + measured[k].height / 4;
    for (int py = from; py <= to; ++py) measured[k].shoulders = std::max(measured[k].shoulders, widths[static_cast<std::size_t>(py)]);
  }
  const std::array<const char*, 3> names{"man", "woman", "child"};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_GT(measured[k].height, 20);
    EXPECT_GT(measured[k].shoulders, 3);
  }
  // Three bodies of three sizes: the man the tallest and broadest, the child the smallest.
  EXPECT_GT(measured[0].height, measured[1].height);
  EXPECT_GT(measured[1].height, measured[2].height);
  EXPECT_GT(measured[0].shoulders, measured[1].shoulders);
  EXPECT_GT(measured[0].shoulders, measured[2].shoulders);

  const people::PersonRecord* keeper = people::find_person(folk, shot.persons[3]);
  const people::PersonRecord* worker = people::find_person(folk, shot.persons[4]);
  ASSERT_NE(keeper, nullptr);
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(keeper->act, folk.clips->set.activity_named("keep:general"));
  EXPECT_EQ(worker->act, folk.clips->acts[people::acts::kSaw]);
  EXPECT_EQ(worker->dress.held, 12);
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::testing
