/*
 * Checks the model hand-over and the group edits against a small offscreen renderer. The first
 * test compares addresses to show that the hand-over refers to the renderer's own fields; the
 * second queues a mix of edits and looks at the groups before and after the prepare step.
 */
#include "ov_render/frame/models_hand_over.hpp"

#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_render {
namespace {

// The empty case has to come first, since `renderer_models` makes the record and nothing here
// takes it away again.
TEST(ModelsHandOver, IsNoneUntilTheModelRecordIsMadeAndNeverMakesIt) {
  auto r = testing::offscreen_renderer(8, 8);
  EXPECT_FALSE(models_hand_over(*r).has_value());
  EXPECT_FALSE(r->models.has_value()) << "asking for the hand-over made no record";

  models::Models& made = renderer_models(*r);
  const std::optional<models::HandOver> handed = models_hand_over(*r);
  ASSERT_TRUE(handed.has_value());
  EXPECT_EQ(&handed->models, &made);
  EXPECT_EQ(handed->models.device, &r->device) << "the record uploads its slots on the renderer's device";
  EXPECT_EQ(handed->models.queue, &r->queue);
  // The optional is const, yet the count can be raised through it, because the member refers to
  // the renderer's counter.
  ++handed->instance_changes;
  EXPECT_EQ(&handed->instance_changes, &r->model_instance_changes);
  EXPECT_EQ(&handed->groups, &r->model_edits);
}

// The group edits presenters hand over reach the record's groups when the renderer prepares them, in the order
// handed, each as the group operation it names; before the record is made none are handed and none kept.
TEST(ModelsHandOver, GroupEditsAreAppliedInTheirOrderWhenPreparedAndOnlyOnceTheRecordIsMade) {
  auto r = testing::offscreen_renderer(8, 8);
  EXPECT_EQ(model_group_edits(*r), nullptr) << "no record, no edits";
  // Queued straight into the renderer's list, as `model_group_edits` gives null at this point.
  models::queue_set(r->model_edits, 1, {}, std::vector<models::ModelInstance>(2), 0);
  prepare_model_groups(*r);
  EXPECT_TRUE(r->model_edits.edits.empty()) << "dropped without a record";
  EXPECT_FALSE(r->models.has_value()) << "preparing made no record";

  make_models(*r);
  ASSERT_TRUE(r->models.has_value());
  models::GroupEdits* edits = model_group_edits(*r);
  ASSERT_EQ(edits, &r->model_edits);
  // A reference into the record, so the same name shows the groups both before and after the edits
  // are applied.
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
  prepare_model_groups(*r);
  EXPECT_TRUE(edits->edits.empty());
  // Groups 1, 2 and 5 remain: 3 was never set, so its offset made nothing, and 4 was removed after
  // its set.
  ASSERT_EQ(groups.map.size(), 3u);
  EXPECT_EQ(groups.map.at(1).flags, models::kFarGroup);
  EXPECT_EQ(groups.map.at(1).instances.size(), 2u);
  EXPECT_EQ(groups.map.at(2).offset, (Vec3{0.0f, 5.0f, 0.0f})) << "set, then moved";
  EXPECT_FALSE(groups.map.contains(3));
  EXPECT_FALSE(groups.map.contains(4)) << "set, then removed";
  EXPECT_EQ(groups.map.at(5).moving, 1u);
  // The sets of 1, 2 and 4 count three and the removal of 4 makes four; the two offsets and moving
  // group 5 add nothing.
  EXPECT_EQ(groups.changes, 4u) << "one for each set and each removal, none for offsets and moving groups";
}

}  // namespace
}  // namespace ov_render
