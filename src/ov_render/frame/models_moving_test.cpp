// The models and figures handed to the presenters of moving groups on the water: the model record is not
// made by the hand-over (a renderer that never draws a model builds no model pipelines), and the prepare step
// makes it for a slot a presenter wrote, as the boats' first upload does.
#include "ov_render/face/models/moving_makers.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/water/hull_mask.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace ov_render {
namespace {

TEST(MovingHandOver, MakesTheModelRecordOnlyForASlotWrittenAndSaysSoFromThen) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  models::MovingHandOver empty = moving_hand_over(*r);
  EXPECT_FALSE(empty.models_made);
  EXPECT_FALSE(r->models.has_value()) << "handing over made no model record";
  prepare_moving(*r, empty);
  EXPECT_FALSE(r->models.has_value()) << "nor did a prepare step with no slot to write";

  models::MovingHandOver handed = moving_hand_over(*r);
  handed.models.slots.push_back({.slot = 1, .write = models::SlotRecord{.model = std::make_shared<const ov_assets::model::Model>()}});
  ++handed.models.instance_changes;
  prepare_moving(*r, handed);
  ASSERT_TRUE(r->models.has_value()) << "made for the slot written";
  EXPECT_TRUE(r->models->state.table.at(1).filled);
  EXPECT_TRUE(handed.models.slots.empty());
  EXPECT_EQ(handed.models.instance_changes, 0u);
  EXPECT_EQ(r->model_instance_changes, 1u);
  models::MovingHandOver after = moving_hand_over(*r);
  EXPECT_TRUE(after.models_made);
  prepare_moving(*r, after);
}

// The rowers go over in the record's figures: the prepare step hands them to the renderer's frame the same
// frame, with the wish for the figure pipelines.
TEST(MovingHandOver, TheFiguresHandedAreTheRenderersFrameOnceTheStepIsPrepared) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  models::MovingHandOver handed = moving_hand_over(*r);
  figures::use_figures(handed.figures).instances.push_back({.motion_key = 4});
  EXPECT_TRUE(r->figures.frame.instances.empty()) << "the presenter's until the prepare step";
  prepare_moving(*r, handed);
  ASSERT_EQ(r->figures.frame.instances.size(), 1u);
  EXPECT_EQ(r->figures.frame.instances[0].motion_key, 4u);
  EXPECT_TRUE(r->figures.wanted);
}

// The boats' and the ice's instance groups go over in the presenter's record too: the prepare step of the same
// frame sets or removes them in the model record, in the order handed, and empties the edits; without a model
// record they are only emptied.
TEST(MovingHandOver, HandedGroupsReachTheModelRecordWhenPreparedAndOnlyThen) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  const std::vector<models::ModelInstance> none;
  models::MovingHandOver early = moving_hand_over(*r);
  models::queue_moving(early.models.groups, 7, {}, none);
  prepare_moving(*r, early);
  EXPECT_TRUE(early.models.groups.edits.empty()) << "emptied without a model record too";
  EXPECT_FALSE(r->models.has_value());

  models::MovingHandOver handed = moving_hand_over(*r);
  make_models(*r);
  const models::Groups& groups = r->models->state.groups;
  models::queue_remove_moving(handed.models.groups, 5);
  models::queue_moving(handed.models.groups, 7, {}, none);
  models::queue_moving(handed.models.groups, 9, {}, none);
  models::queue_remove_moving(handed.models.groups, 9);
  EXPECT_TRUE(groups.map.empty()) << "nothing set before the prepare step";
  prepare_moving(*r, handed);
  EXPECT_TRUE(groups.map.contains(7));
  EXPECT_EQ(groups.map.at(7).moving, 1u);
  EXPECT_FALSE(groups.map.contains(9)) << "set, then removed, in the order handed";
  EXPECT_TRUE(handed.models.groups.edits.empty());
  models::MovingHandOver quiet = moving_hand_over(*r);
  prepare_moving(*r, quiet);
  EXPECT_TRUE(groups.map.contains(7)) << "a frame that hands nothing keeps the group";
  models::MovingHandOver removing = moving_hand_over(*r);
  models::queue_remove_moving(removing.models.groups, 7);
  prepare_moving(*r, removing);
  EXPECT_FALSE(groups.map.contains(7));
}

// The moving groups are handed every frame: the next step's record starts with the storage the last one left,
// so a steady frame's copies of the instances allocate nothing.
TEST(MovingHandOver, TheNextStepsRecordKeepsTheStorageOfTheLastOnes) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  make_models(*r);
  const std::vector<models::ModelInstance> boats(40);
  models::MovingHandOver first = moving_hand_over(*r);
  models::queue_moving(first.models.groups, 7, {}, boats);
  prepare_moving(*r, first);
  ASSERT_TRUE(r->models->state.groups.map.contains(7));
  const models::MovingHandOver next = moving_hand_over(*r);
  EXPECT_TRUE(next.models.groups.edits.empty());
  EXPECT_GE(next.models.groups.edits.capacity(), 1u) << "the edit list's storage";
  ASSERT_EQ(next.models.groups.spare.size(), 1u) << "the applied moving group's instance list";
  EXPECT_TRUE(next.models.groups.spare.front().empty());
  EXPECT_GE(next.models.groups.spare.front().capacity(), boats.size());
}

// The boats' hull mask goes over as data: the prepare step of the same frame makes the shape and writes the
// hulls into the water's hull mask, then empties the record, so a later frame that hands nothing keeps them.
TEST(MovingHandOver, HandedHullsReachTheHullMaskWhenPreparedAndOnlyThen) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  models::MovingHandOver before = moving_hand_over(*r);
  before.hulls.shape = std::vector<std::array<float, 3>>(6);
  prepare_moving(*r, before);
  EXPECT_FALSE(before.hulls.shape.has_value()) << "emptied without world passes too";

  shots::ensure_world(*r, {.hull_mask = true});
  const hull_mask::HullMaskPass& mask = r->world.passes().hull_mask;
  const std::vector<Mat4> hulls(3, ov_base::kIdentity);
  models::MovingHandOver handed = moving_hand_over(*r);
  handed.hulls.shape = std::vector<std::array<float, 3>>(6, {1.0f, 0.0f, 1.0f});
  handed.hulls.hulls = std::span<const Mat4>(hulls);
  EXPECT_EQ(mask.count, 0u) << "nothing written before the prepare step";
  prepare_moving(*r, handed);
  EXPECT_EQ(mask.shape_vertices, 6u);
  EXPECT_TRUE(mask.shape.valid());
  EXPECT_EQ(mask.count, 3u);
  EXPECT_FALSE(handed.hulls.shape.has_value());
  EXPECT_FALSE(handed.hulls.hulls.has_value());
  models::MovingHandOver quiet = moving_hand_over(*r);
  prepare_moving(*r, quiet);
  EXPECT_EQ(mask.count, 3u) << "a frame that hands no hulls leaves the last ones";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
