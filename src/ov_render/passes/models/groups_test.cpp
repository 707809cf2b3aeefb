/*
 * Checks the group operations on a small model table: what replacing, removing, moving and
 * shifting a group do to its instances, its box and the change count. Most tests call the
 * operations directly; the last one goes through queued edits and counts allocations.
 */
#include "ov_render/passes/models/groups.hpp"

#include "ov_base/testing/counting_new.hpp"
#include "ov_render/testing/model_fixture.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_render::models {
namespace {

using ov_render::testing::cube_slot;
using ov_render::testing::placed;

// Slot 0 has radius 1, slot 1 is empty and slot 2 has radius 0.5. GoogleTest builds a new fixture
// for each test, so the change count starts at 0 every time.
struct GroupsTest : ::testing::Test {
  GroupsTest() {
    table.push_back(cube_slot({.levels = 2, .radius = 1.0f}));
    table.push_back(ModelSlot{});  // empty
    table.push_back(cube_slot({.levels = 1, .radius = 0.5f}));
  }
  ModelTable table;
  Groups groups;
};

TEST_F(GroupsTest, SettingAKeyTwiceKeepsTheSecondListAndCountsTwice) {
  set_instance_group(groups, table, 5, {1, 2, 3}, std::vector{placed(0, {0, 0, 0}), placed(0, {1, 0, 0})}, 0);
  set_instance_group(groups, table, 5, {4, 5, 6}, std::vector{placed(2, {9, 0, 0})}, kFarGroup);
  EXPECT_EQ(groups.changes, 2u);
  ASSERT_EQ(groups.map.size(), 1u);
  const InstanceGroup& group = groups.map.at(5);
  ASSERT_EQ(group.instances.size(), 1u);
  EXPECT_EQ(group.instances[0].model_slot, 2u);
  EXPECT_EQ(group.offset, (Vec3{4, 5, 6}));
  EXPECT_EQ(group.flags, kFarGroup);
  EXPECT_EQ(group.moving, 0);
  EXPECT_EQ(group.bounds_valid, 1);
  // Only the second list counts: radius 0.5 around x 9. Neither the first list's cubes at x 0 and
  // 1 nor the offset shows in the box.
  EXPECT_EQ(group.box_min, (Vec3{8.5f, -0.5f, -0.5f}));
  EXPECT_EQ(group.box_max, (Vec3{9.5f, 0.5f, 0.5f}));
}

TEST_F(GroupsTest, RemovingAnAbsentKeyStillCounts) {
  set_instance_group(groups, table, 5, {}, std::vector{placed(0, {0, 0, 0})}, 0);
  remove_instance_group(groups, 6);
  // One for the set and one for the removal that found nothing.
  EXPECT_EQ(groups.changes, 2u);
  EXPECT_EQ(groups.map.size(), 1u);
  remove_instance_group(groups, 5);
  EXPECT_EQ(groups.changes, 3u);
  EXPECT_TRUE(groups.map.empty());
}

TEST_F(GroupsTest, TheBoxSkipsEmptySlotsAndBadParts) {
  ModelInstance bad_part = placed(0, {50, 0, 0});
  bad_part.part = 1;
  // The three instances that must be skipped sit 50 away from the origin, so counting any of them
  // would stretch the box visibly. They stand for an empty slot, a part the model lacks and a slot
  // index past the table's end.
  const std::vector instances = {placed(1, {-50, 0, 0}), bad_part, placed(7, {0, 50, 0}), placed(0, {2, 0, 0}, 3.0f),
                                 placed(2, {0, 0, -4})};
  set_instance_group(groups, table, 1, {100, 0, 0}, instances, 0);
  const InstanceGroup& group = groups.map.at(1);
  EXPECT_EQ(group.bounds_valid, 1);
  // Scale 3 at x 2 gives radius 3; the half-size cube at z −4 radius 0.5. The offset stays out.
  EXPECT_EQ(group.box_min, (Vec3{-1.0f, -3.0f, -4.5f}));
  EXPECT_EQ(group.box_max, (Vec3{5.0f, 3.0f, 3.0f}));

  // An empty list and a list with only an empty slot both leave the group in the map without a
  // valid box.
  set_instance_group(groups, table, 2, {}, std::vector<ModelInstance>{}, 0);
  EXPECT_EQ(groups.map.at(2).bounds_valid, 0);
  set_instance_group(groups, table, 3, {}, std::vector{placed(1, {0, 0, 0})}, 0);
  EXPECT_EQ(groups.map.at(3).bounds_valid, 0);

  // A model loaded later: the all-groups form takes it in.
  table[1] = cube_slot({.levels = 1, .radius = 2.0f});
  // Groups refer to models by slot index, so filling the slot is enough for the instance to count,
  // but the stored box changes only when it is recomputed.
  update_bounds(groups, table);
  EXPECT_EQ(groups.map.at(3).bounds_valid, 1);
  EXPECT_EQ(groups.map.at(3).box_max, (Vec3{2, 2, 2}));
}

TEST_F(GroupsTest, MovingGroupsKeepPreviousTransformsOfMatchingInstances) {
  set_moving_group(groups, table, 9, {10, 0, 0}, std::vector{placed(0, {1, 0, 0}), placed(0, {2, 0, 0})});
  EXPECT_EQ(groups.changes, 0u);
  // `std::map` leaves its elements in place, so this reference follows the group through the later
  // calls until the removal erases it.
  InstanceGroup& group = groups.map.at(9);
  EXPECT_EQ(group.moving, 1);
  // The first setting has nothing to compare with, so the list is empty rather than filled with
  // unknown entries.
  EXPECT_TRUE(group.previous.empty());

  set_moving_group(groups, table, 9, {20, 0, 0},
                   std::vector{placed(0, {3, 0, 0}), placed(2, {4, 0, 0}), placed(0, {5, 0, 0})});
  EXPECT_EQ(groups.changes, 0u);
  ASSERT_EQ(group.previous.size(), 3u);
  EXPECT_EQ(group.previous[0].known, 1u);
  EXPECT_EQ(group.previous[0].columns[3], (Vec4{11, 0, 0, 1}));  // the old translation plus the old offset
  EXPECT_EQ(group.previous[0].columns[0], (Vec4{1, 0, 0, 0}));
  EXPECT_EQ(group.previous[1].known, 0u);  // another model slot
  EXPECT_EQ(group.previous[2].known, 0u);  // no instance at that index before
  EXPECT_EQ(group.offset, (Vec3{20, 0, 0}));
  EXPECT_EQ(group.instances.size(), 3u);
  // Holds the two instances from before the update, not the three of now.
  EXPECT_EQ(group.last_frame.size(), 2u);

  // A plain set turns the group static and drops its history.
  set_instance_group(groups, table, 9, {}, std::vector{placed(0, {0, 0, 0})}, 0);
  EXPECT_EQ(group.moving, 0);
  EXPECT_TRUE(group.previous.empty());
  EXPECT_TRUE(group.last_frame.empty());
  remove_moving_group(groups, 9);
  // The one change is the plain set; the two moving updates and the moving removal add nothing.
  EXPECT_EQ(groups.changes, 1u);
  EXPECT_TRUE(groups.map.empty());
}

TEST_F(GroupsTest, AnOffsetAloneKeepsInstancesAndStates) {
  set_instance_group(groups, table, 4, {}, std::vector{placed(0, {0, 0, 0})}, 0);
  // A marker that would be lost if the offset change rebuilt the instance list.
  groups.map.at(4).instances[0].level_state = 0x1234u;
  set_group_offset(groups, 4, {7, 8, 9});
  // No group has key 5, and the call must not create one.
  set_group_offset(groups, 5, {7, 8, 9});
  EXPECT_EQ(groups.changes, 1u);
  EXPECT_EQ(groups.map.size(), 1u);
  EXPECT_EQ(groups.map.at(4).offset, (Vec3{7, 8, 9}));
  EXPECT_EQ(groups.map.at(4).instances[0].level_state, 0x1234u);
}

// The moving groups are handed as edits every frame: once a frame like the last has been applied, handing and
// applying the same groups again allocates nothing (the edits keep their lists), and the groups are as set.
TEST_F(GroupsTest, MovingGroupsHandedEveryFrameAllocateNothingOnceSteady) {
  const std::vector<ModelInstance> boats{placed(0, {0, 0, 0}), placed(2, {3, 0, 0})};
  const std::vector<ModelInstance> shards{placed(2, {1, 0, 0})};
  GroupEdits edits;
  const auto frame = [&] {
    queue_moving(edits, 7, {}, boats);
    queue_moving(edits, 8, {}, shards);
    apply_group_edits(groups, table, edits);
  };
  // Two frames are needed to settle. The first inserts the groups and leaves spare lists with room
  // for 2 and 1 instances. The second takes them from the back, so the boats get the smaller list
  // and grow it, and it also fills the previous and last-frame lists for the first time. From then
  // on every list has room.
  frame();
  frame();
  const std::size_t allocations = ov_base::testing::allocations();
  frame();
  EXPECT_EQ(ov_base::testing::allocations() - allocations, 0u);
  EXPECT_TRUE(edits.edits.empty());
  ASSERT_EQ(groups.map.at(7).instances.size(), 2u);
  EXPECT_EQ(groups.map.at(8).instances.size(), 1u);
  // The same slot and part stand at the same index each frame, so the previous transform is known.
  EXPECT_EQ(groups.map.at(7).previous[1].known, 1u);
}

}  // namespace
}  // namespace ov_render::models
