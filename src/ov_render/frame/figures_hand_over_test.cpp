/*
 * Checks on an 8 by 8 offscreen renderer that the lists handed over are the renderer's own and
 * that pipelines and sheet buffers appear only once take_figures runs. Both tests end on the GPU
 * error count, so a build the device rejects fails them even where the sizes agree.
 */
#include "ov_render/frame/figures_hand_over.hpp"

#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

namespace ov_render {
namespace {

TEST(FiguresHandOver, HandsTheRenderersOwnListsAndMakesThePipelinesOnlyWhenAskedAndOnce) {
  auto r = testing::offscreen_renderer(8, 8);
  // Later counts are compared with this one, so casters the renderer starts with do not matter.
  const std::size_t casters = r->shadow_casters.size();
  const figures::HandOver handed = figures_hand_over(*r);
  EXPECT_EQ(&handed.frame, &r->figures.frame);
  EXPECT_EQ(&handed.sheets, &r->figures.waiting);
  EXPECT_FALSE(handed.made);
  figures::take_figures(*r);
  EXPECT_FALSE(r->figures.resources) << "handing the record over and a figure step nobody asked for build nothing";
  EXPECT_EQ(r->shadow_casters.size(), casters);

  // The const hand-over can still carry the request, since its members refer to the renderer's
  // record.
  EXPECT_EQ(&figures::use_figures(handed), &r->figures.frame);
  EXPECT_FALSE(r->figures.resources) << "asked for, they are made in the renderer's figure step";
  figures::take_figures(*r);
  EXPECT_TRUE(r->figures.resources);
  // A fresh hand-over is needed: made is worked out as one is built, so the earlier one still says
  // false.
  EXPECT_TRUE(figures_hand_over(*r).made);
  EXPECT_EQ(r->shadow_casters.size(), casters + 1) << "the figures join the sun-shadow casters";
  figures::use_figures(figures_hand_over(*r));
  figures::take_figures(*r);
  EXPECT_EQ(r->shadow_casters.size(), casters + 1) << "and only once";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A queued sheet's shape is the frame's at once, so figures of it can be pushed in the same step; its buffers
// are made in the figure step, in the order queued, so of two sheets queued under one id the later is drawn.
TEST(FiguresHandOver, AQueuedSheetIsShapedAtOnceAndMadeInTheFigureStepTheLaterOfOneIdWinning) {
  auto r = testing::offscreen_renderer(8, 8);
  const figures::HandOver handed = figures_hand_over(*r);
  figures::queue_sheet(handed, 7, testing::strip_model());
  ASSERT_TRUE(handed.frame.sheets.contains(7));
  EXPECT_EQ(handed.frame.sheets.at(7).bone_count, 2u);
  const ov_assets::model::Model grid = testing::charge_grid_model(0);
  figures::queue_sheet(handed, 7, grid);
  // The strip has two bones and the grid none, so the bone count tells which shape is held.
  EXPECT_EQ(handed.frame.sheets.at(7).bone_count, 0u) << "the later shape replaces the earlier";
  EXPECT_TRUE(handed.wanted) << "a sheet's material needs the pipelines";
  EXPECT_FALSE(r->figures.models.contains(7)) << "nothing is made before the figure step";

  figures::take_figures(*r);
  EXPECT_TRUE(r->figures.waiting.sheets.empty());
  ASSERT_TRUE(r->figures.models.contains(7));
  // The expected sizes come from the grid, the sheet queued second, so a match shows that its
  // buffers replaced the strip's.
  const figures::SheetMesh mesh = figures::build_sheet_mesh(grid);
  EXPECT_EQ(r->figures.models.at(7).vertices.size(), mesh.vertices.size() * sizeof(figures::SheetVertex));
  EXPECT_EQ(r->figures.models.at(7).parts.size(), mesh.primitives.size());
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
