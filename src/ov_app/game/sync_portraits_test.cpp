#include "ov_app/game/sync_portraits.hpp"

#include "ov_app/game/sync_figures.hpp"
#include "ov_app/testing/portrait_scene.hpp"
#include "ov_render/figures.hpp"
#include "ov_render/studio_and_overlay.hpp"
#include "ov_render/testing/layer_readback.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_app::game {
namespace {

using ov_rules::looks::Looks;

Looks looks_with(std::uint8_t height, std::uint8_t skin) {
  Looks l = testing::portrait_scene_looks();
  l.fields[ov_rules::looks::kHeight] = height;
  l.fields[ov_rules::looks::kSkin] = skin;
  return l;
}

TEST(PosedFigures, OneFigureABodyBuiltOnceAndTheLeastRecentlyUsedMakesWay) {
  EXPECT_EQ(posed_key(looks_with(4, 0)), posed_key(looks_with(4, 9)));  // skin is not the body
  EXPECT_NE(posed_key(looks_with(4, 0)), posed_key(looks_with(5, 0)));
  Looks k = looks_with(3, 0);
  k.fields[ov_rules::looks::kFolk] = 1;
  k.fields[ov_rules::looks::kFrame] = 2;
  k.fields[ov_rules::looks::kBuild] = 3;
  EXPECT_EQ(posed_key(k), 1 + 16 * 2 + 256 * 3 + 4096 * 3);

  PosedFigures cache;
  const PosedFigure& a = posed_figure(cache, looks_with(4, 0), 1);
  EXPECT_FALSE(a.palette.empty());
  EXPECT_GT(a.head[1], 1.2f);  // a standing knight's head
  for (const auto& m : a.palette) {
    for (const float v : m) ASSERT_TRUE(std::isfinite(v));
  }
  posed_figure(cache, looks_with(4, 9), 2);
  EXPECT_EQ(cache.built, 1u);
  for (std::uint8_t h = 0; h < 8; ++h) {
    if (h != 4) posed_figure(cache, looks_with(h, 0), 3 + h);
  }
  EXPECT_EQ(cache.figures.size(), kPosedFigures);
  // A ninth body replaces the oldest asked for, the first.
  Looks ninth = looks_with(4, 0);
  ninth.fields[ov_rules::looks::kBuild] = 2;
  posed_figure(cache, ninth, 20);
  EXPECT_EQ(cache.figures.size(), kPosedFigures);
  EXPECT_EQ(cache.built, 9u);
  EXPECT_TRUE(std::none_of(cache.figures.begin(), cache.figures.end(),
                           [&](const PosedFigure& f) { return f.key == posed_key(looks_with(4, 0)); }));
}

TEST(PosedFigures, ACellsRecordFramesTheHeadInItsCellOfLayerZero) {
  PosedFigures cache;
  PosedFigure& f = posed_figure(cache, looks_with(4, 0), 1);
  const ov_render::studio::StudioRecord r = portrait_record(f, looks_with(4, 0), 9);
  EXPECT_EQ(r.x, 128u);
  EXPECT_EQ(r.y, 640u);
  EXPECT_EQ(r.width, 128u);
  EXPECT_EQ(r.layer, 0u);
  ASSERT_EQ(r.figures.size(), 1u);
  EXPECT_EQ(r.figures[0].sheet, kKnightSheet);
  EXPECT_NEAR(r.target[1], f.head[1] - 0.07f, 1e-5f);
  EXPECT_NEAR(r.eye[2] - r.target[2], 1.250818f, 1e-5f);
  // Two skins of one body share the figure and differ in their tints.
  const ov_render::studio::StudioRecord dark = portrait_record(f, looks_with(4, 9), 9);
  EXPECT_NE(r.figures[0].look->tints[0], dark.figures[0].look->tints[0]);
  EXPECT_EQ(r.figures[0].bones, dark.figures[0].bones);
}

// The portrait step against the studio on lavapipe: one renderer for the suite.
class PortraitPainting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { r = ov_render::testing::offscreen_renderer(640, 480).release(); }
  static void TearDownTestSuite() { delete r; }
  static void draw_studio() {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("studio");
    ov_render::studio::studio_and_overlay(*r, encoder);
    r->queue.submit({encoder.finish()});
  }
  static inline ov_render::Renderer* r = nullptr;
};

TEST_F(PortraitPainting, APanelsPortraitIsReadyWithinTwoFramesAndItsCellHoldsTheKnight) {
  ov_ecs::World world;
  ui::portrait::PortraitState& cache = portrait_state(world);
  ui::portrait::PortraitDesc desc;
  desc.appearance = looks_with(4, 2);
  // Frame 1: asked for, nothing yet; the step queues its cell.
  EXPECT_FALSE(ui::portrait::portrait_of(cache, desc));
  EXPECT_EQ(paint_portraits(world, *r), 1u);
  ASSERT_EQ(r->studio_records.size(), 1u);
  draw_studio();
  // Frame 2: painted, so ready once the step has run.
  EXPECT_FALSE(ui::portrait::portrait_of(cache, desc));
  EXPECT_EQ(paint_portraits(world, *r), 0u);
  const std::optional<std::array<float, 4>> uv = ui::portrait::portrait_of(cache, desc);
  ASSERT_TRUE(uv);
  EXPECT_EQ(*uv, ui::portrait::cell_uv(0));

  // Cell 0 (x 0, y 512): a figure in the middle on a clear ground, its face in the tints of its skin.
  const std::vector<std::uint8_t> cell = ov_render::testing::read_layer_rgba(*r, 0, 0, 512, 128, 128);
  ASSERT_EQ(cell.size(), 128u * 128u * 4u);
  std::size_t opaque = 0, clear = 0, middle = 0;
  for (std::uint32_t y = 0; y < 128; ++y) {
    for (std::uint32_t x = 0; x < 128; ++x) {
      const std::uint8_t a = cell[(std::size_t{y} * 128 + x) * 4 + 3];
      opaque += a >= 128 ? 1 : 0;
      clear += a == 0 ? 1 : 0;
      if (a >= 128 && x >= 32 && x < 96) middle += 1;
    }
  }
  EXPECT_GT(opaque, 128u * 128u / 10u) << opaque;
  EXPECT_GT(clear, 128u * 128u / 4u) << clear;
  EXPECT_GT(middle * 10, opaque * 6);  // framed in the middle: the head and most of the shoulders
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST_F(PortraitPainting, TheCreatorShowsItsPaintedFigureOnTheThirdFrame) {
  ov_ecs::World world;
  EXPECT_EQ(testing::draw_creator_portrait(*r, world, testing::portrait_scene_looks(), 3), 3u);
  EXPECT_EQ(world.resource<PortraitPainter>().posed.built, 1u);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::game
