#include "ov_render/face/models.hpp"

#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace ov_render {
namespace {

// A presenter's record is its own until the prepare step reads it: the step makes the model record only for a
// slot to write, writes and empties the slots in the order handed, adds the changes and applies the edits (which
// it drops while no model record is made), and leaves the record empty.
TEST(ModelsHandOver, ThePrepareStepWritesAPresentersRecordInItsOrderAndMakesTheModelRecordOnlyForASlot) {
  auto r = testing::offscreen_renderer(8, 8);
  const std::vector<models::ModelInstance> two(2);
  models::HandOver handed;
  handed.instance_changes = 2;
  models::queue_set(handed.groups, 1, {}, two, 0);
  prepare_models(*r, handed);
  EXPECT_FALSE(models_made(*r)) << "no slot to write, no model record made";
  EXPECT_TRUE(handed.groups.edits.empty()) << "the edits dropped without a model record";
  EXPECT_EQ(r->model_instance_changes, 2u);
  EXPECT_EQ(handed.instance_changes, 0u);

  const auto empty = std::make_shared<const ov_assets::model::Model>();
  handed.slots.push_back({.slot = 2, .write = models::SlotRecord{.model = empty}});
  handed.slots.push_back({.slot = 0, .write = models::SlotRecord{.model = empty}});
  handed.slots.push_back({.slot = 2, .write = std::nullopt});
  handed.instance_changes = 3;
  models::queue_set(handed.groups, 1, {}, two, 0);
  EXPECT_FALSE(models_made(*r)) << "nothing is made before the prepare step";
  prepare_models(*r, handed);
  ASSERT_TRUE(models_made(*r)) << "made for the slots written";
  const models::ModelTable& table = r->models->state.table;
  ASSERT_EQ(table.size(), 3u);
  EXPECT_TRUE(table[0].filled);
  EXPECT_FALSE(table[1].filled);
  EXPECT_FALSE(table[2].filled) << "written, then emptied, in the order handed";
  EXPECT_TRUE(r->models->state.groups.map.contains(1)) << "the edits applied after the slots";
  EXPECT_TRUE(handed.slots.empty());
  EXPECT_TRUE(handed.groups.edits.empty());
  EXPECT_EQ(r->model_instance_changes, 5u);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The group edits presenters hand over reach the record's groups when the renderer prepares them, in the order
// handed, each as the group operation it names; before the record is made none are applied and none kept. The
// edits' record is the frame sync's, kept between frames: a moving group's instance list comes back to it.
TEST(ModelsHandOver, GroupEditsAreAppliedInTheirOrderWhenPreparedAndOnlyOnceTheRecordIsMade) {
  auto r = testing::offscreen_renderer(8, 8);
  models::GroupEdits handed;
  models::queue_set(handed, 1, {}, std::vector<models::ModelInstance>(2), 0);
  prepare_model_groups(*r, handed);
  EXPECT_TRUE(handed.edits.empty()) << "dropped without a record";
  EXPECT_FALSE(models_made(*r)) << "preparing made no record";

  make_models(*r);
  ASSERT_TRUE(r->models.has_value());
  models::GroupEdits* edits = &handed;
  const models::Groups& groups = r->models->state.groups;
  const std::vector<models::ModelInstance> two(2);
  models::queue_set(*edits, 1, {1.0f, 0.0f, 0.0f}, two, models::kFarGroup);
  models::queue_set(*edits, 2, {}, two, 0);
  models::queue_offset(*edits, 2, {0.0f, 5.0f, 0.0f});
  models::queue_offset(*edits, 3, {0.0f, 5.0f, 0.0f});  // no such group: nothing
  models::queue_set(*edits, 4, {}, two, 0);
  models::queue_remove(*edits, 4);
  models::queue_moving(*edits, 5, {}, two);
  EXPECT_TRUE(groups.map.empty()) << "nothing set before the prepare step";
  prepare_model_groups(*r, *edits);
  EXPECT_TRUE(edits->edits.empty());
  EXPECT_EQ(edits->spare.size(), 1u) << "the moving group's list kept for the next frame's copies";
  ASSERT_EQ(groups.map.size(), 3u);
  EXPECT_EQ(groups.map.at(1).flags, models::kFarGroup);
  EXPECT_EQ(groups.map.at(1).instances.size(), 2u);
  EXPECT_EQ(groups.map.at(2).offset, (Vec3{0.0f, 5.0f, 0.0f})) << "set, then moved";
  EXPECT_FALSE(groups.map.contains(3));
  EXPECT_FALSE(groups.map.contains(4)) << "set, then removed";
  EXPECT_EQ(groups.map.at(5).moving, 1u);
  EXPECT_EQ(groups.changes, 4u) << "one for each set and each removal, none for offsets and moving groups";
}

}  // namespace
}  // namespace ov_render
