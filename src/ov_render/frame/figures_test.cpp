#include "ov_render/face/figures.hpp"

#include "ov_render/core/pictures.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render {
namespace {

TEST(FiguresHandOver, LendsTheRenderersListsForTheStepAndMakesThePipelinesOnlyWhenAskedAndOnce) {
  auto r = testing::offscreen_renderer(8, 8);
  const std::size_t casters = r->shadow_casters.size();
  figures::HandOver handed = figures_hand_over(*r);
  EXPECT_FALSE(handed.made);
  EXPECT_FALSE(handed.wanted);
  prepare_handed_figures(*r, handed);
  figures::take_figures(*r);
  EXPECT_FALSE(r->figures.resources) << "handing the record over and a figure step nobody asked for build nothing";
  EXPECT_EQ(r->shadow_casters.size(), casters);

  handed = figures_hand_over(*r);
  figures::use_figures(handed);
  prepare_handed_figures(*r, handed);
  EXPECT_TRUE(r->figures.wanted) << "the wish is the renderer's once the record is back";
  EXPECT_FALSE(r->figures.resources) << "asked for, they are made in the renderer's figure step";
  handed = figures_hand_over(*r);
  EXPECT_TRUE(handed.made) << "asked for by an earlier step";
  EXPECT_TRUE(handed.wanted);
  prepare_handed_figures(*r, handed);
  figures::take_figures(*r);
  EXPECT_TRUE(r->figures.resources);
  EXPECT_EQ(r->shadow_casters.size(), casters + 1) << "the figures join the sun-shadow casters";
  handed = figures_hand_over(*r);
  EXPECT_TRUE(handed.made);
  figures::use_figures(handed);
  prepare_handed_figures(*r, handed);
  figures::take_figures(*r);
  EXPECT_EQ(r->shadow_casters.size(), casters + 1) << "and only once";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// What a presenter pushes is the renderer's frame as the prepare step takes the record back, the same frame;
// the palette comes back as it went, so that a figure pushed as it was last frame keeps its bone rows.
TEST(FiguresHandOver, TheListsComeBackTheSameFrameWithThePaletteKeepingItsRows) {
  auto r = testing::offscreen_renderer(8, 8);
  const std::array<figures::Matrix, 1> bones{figures::Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  const auto push_one = [&] {
    figures::HandOver handed = figures_hand_over(*r);
    figures::FigureFrame& frame = figures::use_figures(handed);
    figures::clear_figures(frame);
    figures::push_figure(frame, 3, 1, figures::kIdentityColumns, bones, nullptr, 5, 9);
    prepare_handed_figures(*r, handed);
    EXPECT_TRUE(handed.sheets.sheets.empty());
  };
  push_one();
  ASSERT_EQ(r->figures.frame.instances.size(), 1u);
  EXPECT_EQ(r->figures.frame.instances[0].motion_key, 5u);
  ASSERT_EQ(r->figures.frame.sources.size(), 1u);
  EXPECT_FALSE(r->figures.frame.sources[0].kept);
  const std::uint64_t moves = r->figures.frame.palette.moves();
  push_one();
  ASSERT_EQ(r->figures.frame.instances.size(), 1u);
  EXPECT_EQ(r->figures.frame.palette.moves(), moves) << "lent and taken back, the palette never moved";
  EXPECT_TRUE(r->figures.frame.sources[0].kept) << "the same bones under the same pose kept their rows";
}

TEST(FiguresHandOverDeathTest, TheListsAreLentToOnePresenterAtATimeAndTakenBackOnlyWhenLent) {
  auto r = testing::offscreen_renderer(8, 8);
  figures::HandOver handed = figures_hand_over(*r);
  EXPECT_DEATH(static_cast<void>(figures_hand_over(*r)), "the figure lists are lent to a presenter already");
  prepare_handed_figures(*r, handed);
  EXPECT_DEATH(prepare_handed_figures(*r, handed), "figure lists handed back that the renderer did not lend");
}

// A queued sheet's shape is the frame's at once, so figures of it can be pushed in the same step; its buffers
// are made in the figure step, in the order queued, so of two sheets queued under one id the later is drawn.
TEST(FiguresHandOver, AQueuedSheetIsShapedAtOnceAndMadeInTheFigureStepTheLaterOfOneIdWinning) {
  auto r = testing::offscreen_renderer(8, 8);
  figures::HandOver handed = figures_hand_over(*r);
  figures::queue_sheet(handed, 7, testing::strip_model(), {});
  ASSERT_TRUE(handed.frame.sheets.contains(7));
  EXPECT_EQ(handed.frame.sheets.at(7).bone_count, 2u);
  const ov_assets::model::Model grid = testing::charge_grid_model(0);
  figures::queue_sheet(handed, 7, grid, {});
  EXPECT_EQ(handed.frame.sheets.at(7).bone_count, 0u) << "the later shape replaces the earlier";
  EXPECT_TRUE(handed.wanted) << "a sheet's material needs the pipelines";
  EXPECT_FALSE(r->figures.models.contains(7)) << "nothing is made before the figure step";
  prepare_handed_figures(*r, handed);
  EXPECT_TRUE(r->figures.frame.sheets.contains(7)) << "the shape is the renderer's as the record comes back";
  EXPECT_FALSE(r->figures.models.contains(7)) << "nor in the prepare step";

  figures::take_figures(*r);
  EXPECT_TRUE(r->figures.waiting.sheets.empty());
  ASSERT_TRUE(r->figures.models.contains(7));
  const figures::SheetMesh mesh = figures::build_sheet_mesh(grid);
  EXPECT_EQ(r->figures.models.at(7).vertices.size(), mesh.vertices.size() * sizeof(figures::SheetVertex));
  EXPECT_EQ(r->figures.models.at(7).parts.size(), mesh.primitives.size());
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A queued sheet carries the picture its first material's base colour names (copied: the caller's pictures may
// go), and none where the image is not loaded or the index runs past the list.
TEST(FiguresHandOver, AQueuedSheetCarriesItsBaseColourPictureOnlyWhenLoaded) {
  ov_assets::model::Model model = testing::strip_model();
  model.materials.resize(1);
  model.materials[0].base_texture = 1;
  const PictureLevels picture = one_texel(10, 20, 30, 255, true);
  const std::vector<std::optional<PictureLevels>> loaded{std::nullopt, picture};
  const std::vector<std::optional<PictureLevels>> missing{picture, std::nullopt};
  const std::vector<std::optional<PictureLevels>> short_list{picture};
  figures::HandOver handed;
  figures::queue_sheet(handed, 1, model, loaded);
  figures::queue_sheet(handed, 2, model, missing);
  figures::queue_sheet(handed, 3, model, short_list);
  figures::queue_sheet(handed, 4, testing::strip_model(), loaded);
  ASSERT_EQ(handed.sheets.sheets.size(), 4u);
  ASSERT_TRUE(handed.sheets.sheets[0].texture.has_value());
  EXPECT_EQ(handed.sheets.sheets[0].texture->levels, picture.levels);
  EXPECT_EQ(handed.sheets.sheets[0].texture->srgb, 1);
  EXPECT_FALSE(handed.sheets.sheets[1].texture.has_value()) << "its image not loaded";
  EXPECT_FALSE(handed.sheets.sheets[2].texture.has_value()) << "its index past the list";
  EXPECT_FALSE(handed.sheets.sheets[3].texture.has_value()) << "a model without materials";
}

}  // namespace
}  // namespace ov_render
