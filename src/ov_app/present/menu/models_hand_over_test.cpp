/*
 * Runs sync_menu_scene against a small play world and reads back the model group it hands to the
 * renderer. MenuWorld puts a decoded scene straight into the resource, so no file is read, and
 * each test chooses which models have loaded and where the render origin lies. The group count,
 * the change counter and the scene's uploaded field together show whether a sync built, kept or
 * removed the group.
 */
#include "ov_app/present/menu/models_hand_over.hpp"

#include "ov_app/testing/stub_models.hpp"
#include "ov_assets/menu_scene.hpp"
#include "ov_assets/paths.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ov_app::menu_scene {
namespace {

// A play world behind the menus with a loaded scene of 2 stones, 3 trees and 1 wood, its models not loaded.
struct MenuWorld {
  ov_ecs::World world;
  ov_render::testing::HandedGroups handed;
  // Refers into handed, which must be declared first so that it exists when this is bound.
  ov_render::models::ModelState& models = handed.state;

  MenuWorld() {
    menu_scene::MenuSceneData data;
    // Only lists 0 to 2 are filled; the fourth stays empty and adds no instances.
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t n = std::array<std::size_t, 3>{2, 3, 1}[k];
      for (std::size_t i = 0; i < n; ++i) {
        menu_scene::ScenePlacement p;
        p.columns = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        p.translation = {static_cast<float>(i), 0.0f, static_cast<float>(k)};
        p.tint = {0.5f, 0.6f, 0.7f};
        data.groups[k].push_back(p);
      }
    }
    menu_scene::MenuScene scene(std::nullopt);
    scene.file = data;
    world.insert_resource(std::move(scene));
    world.insert_resource(models::new_registry(std::nullopt));
    world.insert_resource(ov_world::MenusOnly{true});
    world.insert_resource(ov_world::origin::RenderOrigin{{19200.0, 0.0, 19456.0}, 3});
  }
  void load(std::size_t k) {
    testing::load_now(world.resource_mut<models::ModelRegistry>(),
                      ov_assets::baked_model_path(ov_assets::menu_scene::kModelNames[k]).path);
  }
  const ov_render::models::InstanceGroup* group() const {
    const auto found = models.groups.map.find(kMenuSceneGroup);
    return found == models.groups.map.end() ? nullptr : &found->second;
  }
  // Syncing only hands changes over; apply() must follow before group() can show them.
  void sync() {
    sync_menu_scene(world, handed.handed());
    handed.apply();
  }
  std::uint32_t uploaded() { return world.resource<menu_scene::MenuScene>().uploaded; }
};

TEST(SyncMenuScene, WaitsForEveryModelThenHoldsPlacementsAndGround) {
  MenuWorld w;
  for (std::size_t k = 0; k < 4; ++k) w.load(k);
  w.sync();
  EXPECT_EQ(w.group(), nullptr) << "the ground is still loading";
  EXPECT_EQ(w.uploaded(), 0u);
  w.load(4);
  w.sync();
  ASSERT_NE(w.group(), nullptr);
  EXPECT_EQ(w.group()->instances.size(), 2u + 3u + 1u + 1u);
  // 2 + 3 + 1 placements, none from the empty fourth list, plus one ground.
  EXPECT_EQ(w.uploaded(), 7u);
  // Scene origin minus render origin: 19360 - 19200 = 160 and 19360 - 19456 = -96.
  EXPECT_EQ(w.group()->offset, (ov_render::Vec3{160.0f, 0.0f, -96.0f}));
  // The third tree: list 1, index 2.
  const std::optional<std::vector<ov_render::models::ModelInstance>> instances =
      menu_scene_instances(*w.world.resource<menu_scene::MenuScene>().loaded(), w.world.resource<models::ModelRegistry>());
  ASSERT_TRUE(instances.has_value());
  // The 2 stones come first, so the third tree is at 2 + 2 = 4. The product wraps at 32 bits to
  // 0x3C6EF372, and the xor with list number 1 gives 0x3C6EF373.
  EXPECT_EQ((*instances)[4].seed, (2u * 0x9E3779B9u) ^ 1u);
  EXPECT_EQ((*instances)[4].tint, (ov_render::Vec3{0.5f, 0.6f, 0.7f}));
  EXPECT_EQ(instances->back().seed, 1u) << "the ground";
  EXPECT_EQ(instances->back().transform[3], (ov_render::Vec4{0, 0, 0, 1}));
}

TEST(SyncMenuScene, FollowsTheOriginAndLeavesOnce) {
  MenuWorld w;
  for (std::size_t k = 0; k < 5; ++k) w.load(k);
  w.sync();
  const std::uint64_t changes = w.models.groups.changes;
  w.sync();
  EXPECT_EQ(w.models.groups.changes, changes) << "nothing new: nothing set";
  // The models and placements stay as they were; only the origin differs, giving 19360 - 19328 =
  // 32 on both axes.
  w.world.insert_resource(ov_world::origin::RenderOrigin{{19328.0, 0.0, 19328.0}, 4});
  w.sync();
  EXPECT_EQ(w.group()->offset, (ov_render::Vec3{32.0f, 0.0f, 32.0f})) << "rebuilt in the frame the origin moved";
  EXPECT_EQ(w.world.resource<menu_scene::MenuScene>().generation, 4u);
  w.world.insert_resource(ov_world::MenusOnly{false});
  const std::uint64_t before = w.models.groups.changes;
  w.sync();
  // The second sync finds no group left and must not count as another change.
  w.sync();
  EXPECT_EQ(w.group(), nullptr);
  EXPECT_EQ(w.models.groups.changes, before + 1) << "removed exactly once";
  EXPECT_EQ(w.uploaded(), 0u);
}

}  // namespace
}  // namespace ov_app::menu_scene
