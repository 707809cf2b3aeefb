/*
 * Checks the hand-over from presenter resources to the renderer's group map, by running both sync
 * functions on a small world and applying the queued edits. The tests then look at the groups'
 * instances, offsets and moving marks, and at the change count, which tells a group set anew from
 * one merely moved.
 */
#include "ov_app/present/props/props_hand_over.hpp"

#include "ov_app/present/props/graves.hpp"
#include "ov_app/present/props/props.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_world/origin.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ov_app::presenters {
namespace {

// A prop at a world position far from the origin, turned a quarter about y and scaled by 2.
presenters::PropInstance prop(std::array<double, 3> pos, std::uint32_t id, std::uint8_t flags = 0) {
  presenters::PropInstance p;
  p.pos = pos;
  // The x axis maps to −2z and the z axis to +2x, so swapped columns or lanes would show up in the
  // comparison.
  p.columns = {{{0.0f, 0.0f, -2.0f, 0.0f}, {0.0f, 2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}}};
  p.offset = {0.25f, 0.5f, 0.0f, 0.0f};
  p.slot = 3;
  p.id = id;
  p.tint = {0.323f, 0.181f, 0.082f};
  p.part = 2;
  p.flags = flags;
  return p;
}

// `models` refers into `handed`, which must therefore be declared before it. The edits reach the
// group map only through `apply`, so checks on groups belong after `sync`.
struct PresentedWorld {
  ov_ecs::World world;
  ov_render::testing::HandedGroups handed;
  ov_render::models::ModelState& models = handed.state;
  void sync() {
    sync_props(world, handed.handed());
    sync_grave_groups(world, handed.handed());
    handed.apply();
  }
  PresentedWorld() {
    world.insert_resource(ov_world::origin::RenderOrigin{{20000.0, 10.0, 30000.0}, 1});
    world.insert_resource(presenters::Presenters{});
    world.insert_resource(graves::GraveViews{});
  }
  // Null means the group is absent. The pointer leads into the map, so the tests look it up again
  // after a sync that may replace or remove the group.
  const ov_render::models::InstanceGroup* group(std::uint64_t key) const {
    const auto found = models.groups.map.find(key);
    return found == models.groups.map.end() ? nullptr : &found->second;
  }
};

TEST(SyncPresentedModels, PropsMoveAsOneGroupAboutTheOriginUntilThereAreNone) {
  PresentedWorld w;
  auto& props = w.world.resource_mut<presenters::Presenters>();
  props.props = {prop({20004.5, 11.0, 29990.0}, 41), prop({20000.0, 10.0, 30000.0}, 7, presenters::kChestFlags)};
  const std::uint64_t changes = w.models.groups.changes;
  w.sync();
  const ov_render::models::InstanceGroup* group = w.group(kPropsGroup);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->moving, 1u);
  ASSERT_EQ(group->instances.size(), 2u);
  EXPECT_EQ(props.uploaded, 2u);
  EXPECT_EQ(w.models.groups.changes, changes) << "a moving group leaves the change count";
  const ov_render::models::ModelInstance m = prop_instance(props.props[0], {20000.0, 10.0, 30000.0});
  EXPECT_EQ(m.transform[0], (ov_render::Vec4{0.0f, 0.0f, -2.0f, 0.0f}));
  // x is 20004.5 − 20000 + 0.25 = 4.75, y is 11 − 10 + 0.5 = 1.5, and z is 29990 − 30000 + 0 =
  // −10.
  EXPECT_EQ(m.transform[3], (ov_render::Vec4{4.75f, 1.5f, -10.0f, 1.0f}));
  EXPECT_EQ(m.seed, 41u);
  EXPECT_EQ(m.model_slot, 3u);
  EXPECT_EQ(m.part, 2u);
  EXPECT_EQ(m.kit_surface, 0u);
  EXPECT_EQ(m.cave_glow, 0.0f);
  EXPECT_EQ(prop_instance(props.props[1], {20000.0, 10.0, 30000.0}).kit_surface, presenters::kChestFlags);
  props.props.clear();
  w.sync();
  EXPECT_EQ(w.group(kPropsGroup), nullptr);
  EXPECT_EQ(props.uploaded, 0u);
  w.sync();  // removing an absent group is harmless
  EXPECT_EQ(w.group(kPropsGroup), nullptr);
}

TEST(SyncPresentedModels, SettledGravesAreSetWhenChangedAndOtherwiseOnlyFollowTheOrigin) {
  PresentedWorld w;
  auto& graves = w.world.resource_mut<graves::GraveViews>();
  graves.anchor = {20100.0, 12.0, 30050.0};
  graves.settled = {prop({0.0, 0.0, 0.0}, 5), prop({0.0, 0.0, 0.0}, 6)};
  graves.rising = {prop({20101.0, 12.0, 30049.0}, 9)};
  graves.settled_changed = true;
  std::uint64_t changes = w.models.groups.changes;
  w.sync();
  const ov_render::models::InstanceGroup* settled = w.group(kGravesGroup);
  ASSERT_NE(settled, nullptr);
  EXPECT_EQ(settled->moving, 0u);
  EXPECT_EQ(settled->instances.size(), 2u);
  // The anchor less the origin: 20100 − 20000, 12 − 10 and 30050 − 30000.
  EXPECT_EQ(settled->offset, (ov_render::Vec3{100.0f, 2.0f, 50.0f}));
  EXPECT_EQ(settled->instances[0].transform[3], (ov_render::Vec4{0.25f, 0.5f, 0.0f, 1.0f})) << "about the anchor";
  EXPECT_FALSE(graves.settled_changed);
  EXPECT_EQ(w.models.groups.changes, changes + 1);
  ASSERT_NE(w.group(kRisingGravesGroup), nullptr);
  EXPECT_EQ(w.group(kRisingGravesGroup)->moving, 1u);

  // Not changed, the origin moved: the same instances at the new offset, the change count unchanged.
  w.world.insert_resource(ov_world::origin::RenderOrigin{{20064.0, 10.0, 30000.0}, 2});
  // Taken again after the first set raised it; the last check below counts from this same value.
  changes = w.models.groups.changes;
  // A copy, since the group behind `settled` may change during the next sync.
  const std::vector<ov_render::models::RenderInstance> before = settled->instances;
  graves.rising.clear();
  w.sync();
  settled = w.group(kGravesGroup);
  ASSERT_NE(settled, nullptr);
  // The origin went 64 m along x, so the offset drops from 100 to 36 while the instances stay as
  // they were.
  EXPECT_EQ(settled->offset, (ov_render::Vec3{36.0f, 2.0f, 50.0f}));
  EXPECT_EQ(settled->instances.size(), before.size());
  EXPECT_EQ(settled->instances[1].transform, before[1].transform);
  EXPECT_EQ(w.models.groups.changes, changes);
  EXPECT_EQ(w.group(kRisingGravesGroup), nullptr);

  // Every grave gone: the group is removed once.
  graves.settled.clear();
  graves.settled_changed = true;
  w.sync();
  // The first sync consumed the flag and the list is empty, so this one queues nothing for the
  // settled group and the count rises by one, not two.
  w.sync();
  EXPECT_EQ(w.group(kGravesGroup), nullptr);
  EXPECT_EQ(w.models.groups.changes, changes + 1);
}

}  // namespace
}  // namespace ov_app::presenters
