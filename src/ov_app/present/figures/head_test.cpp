/*
 * Checks the head lookups with hand-worked numbers, both on a FigureHeads filled directly and on
 * one read from a presenter's figures. The poses put the head bone at a known point, so each
 * expected coordinate is the origin plus the place plus the turned bone. The borrowed poses are
 * locals that outlive the lookups made through them.
 */
#include "ov_app/present/figures/head.hpp"

#include "ov_app/present/figures/presenter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ov_app::figures {
namespace {

// The other 22 bones keep whatever with_bones gives them, since the lookup reads the head bone
// alone.
ov_anim::ModelPose pose_with_head(ov_anim::Vec3 head) {
  ov_anim::ModelPose pose = ov_anim::ModelPose::with_bones(23);
  pose.positions[kHeadBone] = head;
  return pose;
}

TEST(FigureHeadTest, TurnsTheHeadBoneByTheHeadingAndAddsThePlaceAndTheOrigin) {
  const ov_anim::ModelPose pose = pose_with_head({0.0f, 1.7f, -0.1f});
  FigureHeads figures;
  // The place is (1, 0.5, 2) and the heading a quarter turn, so the expected head is (100.9, 12.2,
  // −48).
  figures.by_id[4] = KnightHead{&pose, {1.0f, 0.5f, 2.0f}, std::numbers::pi_v<float> / 2.0f};
  figures.by_id[5] = std::nullopt;  // a beast
  // Before the figures have a render origin: none.
  EXPECT_FALSE(figure_head(&figures, 4));
  figures.origin = {100.0, 10.0, -50.0};
  const auto head = figure_head(&figures, 4);
  ASSERT_TRUE(head);
  // A quarter turn carries −z (0, 0, −0.1) onto −x.
  EXPECT_NEAR((*head)[0], 100.0 + 1.0 - 0.1, 1e-5);
  EXPECT_NEAR((*head)[1], 10.0 + 0.5 + 1.7, 1e-5);
  EXPECT_NEAR((*head)[2], -50.0 + 2.0, 1e-5);
  EXPECT_FALSE(figure_head(&figures, 5));
  // Id 6 was never entered, unlike id 5, which is present without a pose; both give none.
  EXPECT_FALSE(figure_head(&figures, 6));
  EXPECT_FALSE(figure_head(nullptr, 4));
}

TEST(FigureHeadDeathTest, AKnightFigureOfFewerThanSixBonesStopsTheProgram) {
  // Five bones end at index 4, one short of the head bone. Setting the pose directly bypasses the
  // filter in read_figure_heads.
  const ov_anim::ModelPose pose = ov_anim::ModelPose::with_bones(5);
  FigureHeads figures;
  figures.origin = std::array<double, 3>{};
  figures.by_id[4] = KnightHead{&pose, {}, 0.0f};
  EXPECT_DEATH(figure_head(&figures, 4), "fewer than six bones");
}

TEST(FigureHeadTest, ReadsThePresentersPosedKnightsAndMarksItsBeasts) {
  Figures figures;
  auto posed = std::make_unique<KnightFigure>();
  posed->anim.model = pose_with_head({0.0f, 1.6f, 0.0f});
  // The head lies on the vertical axis, so a heading would not move it: 10 + 2 = 12, 1.6 and 20 −
  // 3 = 17.
  posed->position = {2.0f, 0.0f, -3.0f};
  figures.figures[7] = FigureEntry{7, std::move(posed), true};
  figures.figures[8] = FigureEntry{8, std::make_unique<KnightFigure>(), true};  // not posed yet
  figures.figures[9] = FigureEntry{9, std::make_unique<BeastFigure>(), true};
  FigureHeads heads;
  heads.by_id[3] = std::nullopt;  // last frame's, gone since
  read_figure_heads(figures, heads);
  EXPECT_FALSE(figure_head(&heads, 7));  // the presenter has no render origin yet
  figures.last_origin = {10.0, 0.0, 20.0};
  // The origin is copied at each read, so a change in the figures shows up in the heads only after
  // another read.
  read_figure_heads(figures, heads);
  const auto head = figure_head(&heads, 7);
  ASSERT_TRUE(head);
  EXPECT_NEAR((*head)[0], 12.0, 1e-6);
  EXPECT_NEAR((*head)[1], 1.6, 1e-6);
  EXPECT_NEAR((*head)[2], 17.0, 1e-6);
  EXPECT_FALSE(heads.by_id.contains(8));
  EXPECT_FALSE(figure_head(&heads, 8));
  // A beast keeps an entry without a pose, while the unposed knight 8 has no entry at all.
  ASSERT_TRUE(heads.by_id.contains(9));
  EXPECT_FALSE(figure_head(&heads, 9));
  EXPECT_FALSE(heads.by_id.contains(3));
}

TEST(ViewHeadTest, RaisesAViewByTheStandingOrTheSeatedHeight) {
  ov_sim::view::EntityView view;
  view.pos = {3.0, 2.0, -1.0};
  // Standing gives 2 + 1.55 = 3.55, and aboard gives 2 + 0.75 = 2.75; x and z stay as they are.
  EXPECT_DOUBLE_EQ(view_head(view)[1], 3.55);
  view.aboard = 1;
  EXPECT_DOUBLE_EQ(view_head(view)[1], 2.75);
  EXPECT_DOUBLE_EQ(view_head(view)[0], 3.0);
}

}  // namespace
}  // namespace ov_app::figures
