// The models and figures handed to the presenters of moving groups on the water: the model record is not
// made by the hand-over (a renderer that never draws a model builds no model pipelines), and the prepare step
// makes it for a slot a presenter wrote, as the boats' first upload does.
#include "ov_render/frame/moving_hand_over.hpp"

#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/models_hand_over.hpp"
#include "ov_render/core/mat4.hpp"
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
  const models::MovingHandOver handed = moving_hand_over(*r);
  EXPECT_FALSE(handed.models_made);
  EXPECT_FALSE(r->models.has_value()) << "handing over made no model record";
  prepare_moving(*r);
  EXPECT_FALSE(r->models.has_value()) << "nor did a prepare step with no slot to write";

  handed.models.slots.push_back({.slot = 1, .write = models::SlotRecord{.model = std::make_shared<const ov_assets::model::Model>()}});
  ++handed.models.instance_changes;
  prepare_moving(*r);
  ASSERT_TRUE(r->models.has_value()) << "made for the slot written";
  EXPECT_TRUE(r->models->state.table.at(1).filled);
  EXPECT_TRUE(r->moving_models.slots.empty());
  EXPECT_EQ(r->model_instance_changes, 1u);
  EXPECT_TRUE(moving_hand_over(*r).models_made);

  EXPECT_EQ(&handed.figures.frame, &r->figures.frame);
  EXPECT_EQ(&handed.figures.sheets, &r->figures.waiting);
}

// The boats' and the ice's instance groups go over as data too: the prepare step of the same frame sets or
// removes them in the model record, in the order handed, and empties the edits; without a model record they
// are only emptied.
TEST(MovingHandOver, HandedGroupsReachTheModelRecordWhenPreparedAndOnlyThen) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  const std::vector<models::ModelInstance> none;
  models::queue_moving(moving_hand_over(*r).models.groups, 7, {}, none);
  prepare_moving(*r);
  EXPECT_TRUE(r->moving_models.groups.edits.empty()) << "emptied without a model record too";
  EXPECT_FALSE(r->models.has_value());

  const models::MovingHandOver handed = moving_hand_over(*r);
  make_models(*r);
  const models::Groups& groups = r->models->state.groups;
  EXPECT_EQ(&handed.models.groups, &r->moving_models.groups);
  models::queue_remove_moving(handed.models.groups, 5);
  models::queue_moving(handed.models.groups, 7, {}, none);
  models::queue_moving(handed.models.groups, 9, {}, none);
  models::queue_remove_moving(handed.models.groups, 9);
  EXPECT_TRUE(groups.map.empty()) << "nothing set before the prepare step";
  prepare_moving(*r);
  EXPECT_TRUE(groups.map.contains(7));
  EXPECT_EQ(groups.map.at(7).moving, 1u);
  EXPECT_FALSE(groups.map.contains(9)) << "set, then removed, in the order handed";
  EXPECT_TRUE(r->moving_models.groups.edits.empty());
  prepare_moving(*r);
  EXPECT_TRUE(groups.map.contains(7)) << "a frame that hands nothing keeps the group";
  models::queue_remove_moving(moving_hand_over(*r).models.groups, 7);
  prepare_moving(*r);
  EXPECT_FALSE(groups.map.contains(7));
}

// The boats' hull mask goes over as data: the prepare step of the same frame makes the shape and writes the
// hulls into the water's hull mask, then empties the record, so a later frame that hands nothing keeps them.
TEST(MovingHandOver, HandedHullsReachTheHullMaskWhenPreparedAndOnlyThen) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(16, 16);
  const models::MovingHandOver before = moving_hand_over(*r);
  before.hulls.shape = std::vector<std::array<float, 3>>(6);
  prepare_moving(*r);
  EXPECT_FALSE(r->world.hulls_handed.shape.has_value()) << "emptied without world passes too";

  shots::ensure_world(*r, {.hull_mask = true});
  const hull_mask::HullMaskPass& mask = r->world.passes().hull_mask;
  const std::vector<Mat4> hulls(3, kIdentity);
  const models::MovingHandOver handed = moving_hand_over(*r);
  EXPECT_EQ(&handed.hulls, &r->world.hulls_handed);
  handed.hulls.shape = std::vector<std::array<float, 3>>(6, {1.0f, 0.0f, 1.0f});
  handed.hulls.hulls = std::span<const Mat4>(hulls);
  EXPECT_EQ(mask.count, 0u) << "nothing written before the prepare step";
  prepare_moving(*r);
  EXPECT_EQ(mask.shape_vertices, 6u);
  EXPECT_TRUE(mask.shape.valid());
  EXPECT_EQ(mask.count, 3u);
  EXPECT_FALSE(r->world.hulls_handed.shape.has_value());
  EXPECT_FALSE(r->world.hulls_handed.hulls.has_value());
  prepare_moving(*r);
  EXPECT_EQ(mask.count, 3u) << "a frame that hands no hulls leaves the last ones";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
