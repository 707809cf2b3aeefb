// The sample world's animal, child and prop models on lavapipe (`ov_app/testing/sample_models_scene.hpp`): each
// is drawn through its own model (no stand-in sheet) and shows in its box on the screen, over a backdrop that
// stays as it was cleared outside the boxes. A person looks at the rows with the shot tool:
//
//   build/test/tools/render_shots/render_shots models-large models-large.png   (and models-small, models-loot,
//   models-props)
#include "ov_app/testing/sample_models_scene.hpp"

#include "ov_app/present/models/models.hpp"
#include "ov_app/testing/figures_scene.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr int kRowWidth = 640, kRowHeight = 200;

bool backdrop(const std::array<float, 4>& c) {
  for (std::size_t k = 0; k < 3; ++k) {
    if (std::abs(c[k] - static_cast<float>(kModelsBackdrop[k])) > 0.01f) return false;
  }
  return true;
}

struct RowCase {
  SampleRow row;
  std::size_t things;  // what the row shows
};

class SampleModelsPicture : public ::testing::TestWithParam<RowCase> {};

TEST_P(SampleModelsPicture, EachModelIsDrawnThroughItsOwnSheetAndShowsInItsBox) {
  const RowCase c = GetParam();
  std::unique_ptr<ov_render::Renderer> renderer = ov_render::testing::offscreen_renderer(kRowWidth, kRowHeight);
  const ModelsShot shot = draw_sample_models_scene(*renderer, c.row);
  ASSERT_EQ(shot.shown.size(), c.things);
  EXPECT_GE(shot.on_models, shot.pushed) << "every thing goes through its sample model";
  EXPECT_EQ(shot.stand_ins, 0u) << "none through a stand-in";
  const std::vector<std::array<float, 4>> picture = ov_render::shots::read_rgba16f(*renderer, renderer->hdr_scene);
  ASSERT_EQ(picture.size(), static_cast<std::size_t>(kRowWidth * kRowHeight));
  std::vector<std::uint8_t> inside(picture.size(), 0);
  for (const ShownModel& thing : shot.shown) {
    const std::array<int, 4> box = screen_box(shot.view_proj, thing, kRowWidth, kRowHeight);
    ASSERT_GT(box[2], box[0]) << thing.name << " is in front of the camera";
    std::size_t drawn = 0, area = 0;
    for (int y = box[1]; y < box[3]; ++y) {
      for (int x = box[0]; x < box[2]; ++x) {
        const std::size_t at = static_cast<std::size_t>(y * kRowWidth + x);
        inside[at] = 1;
        ++area;
        drawn += backdrop(picture[at]) ? 0 : 1;
      }
    }
    // A small thing still covers a few pixels, and any thing a fair share of its box.
    EXPECT_GE(drawn, 3u) << thing.name << " in " << box[0] << "," << box[1] << " to " << box[2] << "," << box[3];
    EXPECT_GE(static_cast<double>(drawn), 0.05 * static_cast<double>(area)) << thing.name;
  }
  std::size_t stray = 0;
  for (std::size_t at = 0; at < picture.size(); ++at) stray += inside[at] == 0 && !backdrop(picture[at]) ? 1 : 0;
  EXPECT_LT(static_cast<double>(stray), 0.002 * static_cast<double>(picture.size()))
      << "outside the boxes the backdrop is as it was cleared";
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// The carts presenter's two teams over the sample cart models: each cart's body and wheels are drawn through
// "cart/farmcart" and "cart/wheel" (the part of its variant), and the wheels turn as the teams walk on.
TEST(SampleModelsPicture, TheCartsAreDrawnThroughTheSampleCartAndWheelAndTheirWheelsTurn) {
  std::unique_ptr<ov_render::Renderer> renderer = ov_render::testing::offscreen_renderer(160, 96);
  ov_render::shots::ensure_world(*renderer);
  ov_ecs::World world;
  world.insert_resource(sample_models_registry(*renderer));
  const models::ModelRegistry& registry = world.resource<models::ModelRegistry>();
  const std::uint32_t cart = models::model_slot_of(registry, "cart/farmcart")->slot;
  const std::uint32_t wheel = models::model_slot_of(registry, "cart/wheel")->slot;
  const auto drawn = [&](int frames) {
    draw_carts_scene(*renderer, world, kModelsBackdrop, frames);
    std::vector<ov_render::figures::FigureInstance> out;
    for (const ov_render::figures::FigureInstance& instance :
         ov_render::figures::renderer_figures(*renderer).frame.instances) {
      if (instance.sheet == cart || instance.sheet == wheel) out.push_back(instance);
    }
    return out;
  };
  const std::vector<ov_render::figures::FigureInstance> early = drawn(12), late = drawn(24);
  ASSERT_EQ(early.size(), 6u) << "two carts, each a body and two wheels";
  ASSERT_EQ(late.size(), early.size());
  std::size_t turned = 0;
  for (std::size_t k = 0; k < early.size(); ++k) {
    EXPECT_EQ(std::popcount(early[k].parts), 1) << "one variant's part";
    if (early[k].sheet == wheel && early[k].transform[1] != late[k].transform[1]) ++turned;
  }
  EXPECT_EQ(turned, 4u) << "every wheel has turned between the two frames";
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// Large: nine farm kinds, the deer and the bear; Small: five farm kinds and seven wild kinds; Loot: 13 loot parts
// and the seed; Props: two children, the dummy, the cart, the chest, three stones, a crystal and the pine.
INSTANTIATE_TEST_SUITE_P(Rows, SampleModelsPicture,
                         ::testing::Values(RowCase{SampleRow::Large, 11}, RowCase{SampleRow::Small, 12},
                                           RowCase{SampleRow::Loot, 14}, RowCase{SampleRow::Props, 10}));

}  // namespace
}  // namespace ov_app::testing
