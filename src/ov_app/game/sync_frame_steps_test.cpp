// The work inside the frame sync's steps, through `sync_frame` on the offscreen renderer of the frame tests
// (lavapipe, a software adapter): what the short path of the first frame still hands over, what a software
// adapter is handed like any other, the own id the boats are given, and the bake of the trees' impostors.
#include "ov_app/game/sync_frame.hpp"

#include "ov_app/present/air/cave_haze.hpp"
#include "ov_app/present/boats/boats.hpp"
#include "ov_app/present/boats/rowers.hpp"
#include "ov_app/present/far/trees.hpp"
#include "ov_app/present/ground/cover_grow.hpp"
#include "ov_app/present/ground/cover_stones.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/walls/kit.hpp"
#include "ov_app/sample/boat_models.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_app/testing/sync_frame_game.hpp"
#include "ov_app/testing/town_scene.hpp"
#include "ov_assets/boat_models.hpp"
#include "ov_assets/figures/folk_parts.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_world/origin.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_app::game {
namespace {

class SyncFrameSteps : public testing::SyncFrameGame {};

// The first frame runs before the world passes are in: "sync far" still hands the far trees' newest plan to
// the model groups, and "sync walls, places" the building kit, so neither waits for the first full frame.
TEST_F(SyncFrameSteps, AShortPathFrameQueuesTheFarTreesGroupEditsAndHandsTheKit) {
  set_state(false, false, false);
  ov_ecs::World& world = game_.play_world;
  // A model ready to upload, so that the frame makes the renderer's model record.
  models::ModelRegistry& registry = world.resource_mut<models::ModelRegistry>();
  const std::string arrow = "baked/gear/arrow.glb";
  models::request_model(registry, arrow);
  ASSERT_TRUE(models::install_model(registry, arrow, registry.entries.at(arrow).slot, testing::one_variant()));
  far_trees::FarTrees& trees = world.resource_mut<far_trees::FarTrees>();
  far_trees::FarTreeGroup group{.i = 2, .j = -3, .corner = {2048.0f, 0.0f, -3072.0f}, .instances = {}};
  group.instances.emplace_back().model_slot = registry.entries.at(arrow).slot;
  trees.pending.emplace(std::vector<far_trees::FarTreeGroup>{group});
  walls::WallKit& kit = world.resource_mut<walls::WallKit>();
  kit.surfaces = walls::KitSurfaces{{{"stone", 1, 0, 2.0f, 0.01f, {1.0f, 0.9f, 0.8f}, false},
                                     {"glass", 0, 0, 1.0f, 0.0f, {1.0f, 1.0f, 1.0f}, false}},
                                    {"stone"}};
  kit.atlas = walls::KitAtlas{std::vector<std::uint8_t>(8 * 8 * 4, 200), 8, 8};

  frame();
  ASSERT_EQ(game_.loading.flags.passes, 0) << "the short path";
  const far_trees::FarTrees& taken = world.resource<far_trees::FarTrees>();
  EXPECT_FALSE(taken.pending.has_value()) << "the plan was taken";
  EXPECT_EQ(taken.held.count(far_trees::far_tree_group_key(2, -3)), 1u);
  ASSERT_TRUE(renderer_->models.has_value());
  EXPECT_EQ(renderer_->models->state.groups.map.count(far_trees::far_tree_group_key(2, -3)), 1u)
      << "the group edits were applied in the frame";
  const walls::WallKit& handed = world.resource<walls::WallKit>();
  EXPECT_EQ(handed.stage, 1u) << "the kit went over with its atlas and surfaces";
  EXPECT_EQ(handed.handovers, 1u);
}

// A software adapter runs the "low" preset like any other CPU device: the cover, the stones lying in it and
// the cave haze are handed over on it as on every adapter.
TEST_F(SyncFrameSteps, AFrameOnTheSoftwareAdapterHandsTheCoverTheCoverStonesAndTheCaveHaze) {
  renderer_->world.parts.cover = true;
  renderer_->world.parts.cave_haze = true;
  ASSERT_EQ(renderer_->adapter.info().device_type, ov_gpu::DeviceType::Cpu);
  set_state(false, false, false);
  ov_ecs::World& world = game_.play_world;
  cave_haze::CaveHaze& haze = world.resource_mut<cave_haze::CaveHaze>();
  haze.origin = std::array<double, 2>{-128.0, -128.0};
  haze.cells.assign(cave_haze::kCells, cave_haze::HazeCell{0.5f, 3.0f});
  haze.any = true;
  haze.version = 1;
  frame();  // the short path: the world passes are made at its end
  ASSERT_TRUE(renderer_->world.ready());
  frame();
  ASSERT_EQ(game_.loading.flags.passes, 1);
  const cover::CoverState* state = world.get_resource<cover::CoverState>();
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->last_wind.has_value()) << "the cover's wind was handed";
  EXPECT_TRUE(world.resource<cover_stones::CoverStones>().requested) << "the cover stones' step ran";
  EXPECT_TRUE(renderer_->world.passes().cave_haze.active) << "the cave haze was handed";
  EXPECT_TRUE(world.resource<cave_haze::CaveHaze>().uploaded.has_value()) << "and its light map taken";
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// The rower at the oars who is the player is drawn without his head only while the camera is in his head: in
// the third-person view he is drawn whole.
TEST_F(SyncFrameSteps, AThirdPersonFrameDrawsNoHeadlessRower) {
  renderer_->world.parts.water = true;
  renderer_->world.parts.hull_mask = true;
  renderer_->world.parts.falls = true;
  set_state(false, false, false);
  ov_ecs::World& world = game_.play_world;
  play::sim_host::SimHost& host = world.resource_mut<play::sim_host::SimHost>();
  host.player = 7;
  host.current.boats.assign(1, ov_sim::view::BoatView{});
  host.current.boats[0].index = 3;
  host.current.boats[0].seats = {7, 0};
  host.previous.boats = host.current.boats;
  host.alpha = 1.0;
  boats::BoatsView& view = world.resource_mut<boats::BoatsView>();
  view.models.slots = {boats::SlotReady{sample::rowboat_model(), {}}, boats::SlotReady{sample::oar_model(), {}},
                       boats::SlotReady{sample::man_model(), {}}};
  const std::uint32_t man = ov_assets::boat_models::kBoatModels[ov_assets::boat_models::kManModel].key;
  struct Case {
    const char* name;
    bool third_person;
    bool headless;
  };
  const Case cases[] = {
      {"first person", false, true}, {"third person", true, false}, {"first person again", false, true}};
  frame();  // the short path: no boats
  frame();  // the models go up, the man's among them
  // The crew figure over the folk body's parts, whose head parts the player's own rower leaves out.
  const ov_assets::model::Model man_model = sample::man_model();
  ASSERT_TRUE(man_model.skin.has_value());
  std::vector<std::string> joints;
  for (const ov_assets::model::ModelJoint& joint : man_model.skin->joints) joints.push_back(joint.name);
  const std::vector<std::string> parts(ov_assets::figures::kFolkParts.begin(), ov_assets::figures::kFolkParts.end());
  world.resource_mut<boats::BoatsView>().crew = boats::crew_figure(joints, parts);
  ASSERT_TRUE(world.resource<boats::BoatsView>().crew.has_value());
  ASSERT_NE(world.resource<boats::BoatsView>().crew->headless, world.resource<boats::BoatsView>().crew->oarsman);
  for (const Case& c : cases) {
    game_.play.camera.third_person = c.third_person;
    frame();
    const boats::BoatsView& drawn = world.resource<boats::BoatsView>();
    ASSERT_TRUE(drawn.crew.has_value()) << c.name;
    std::vector<std::uint64_t> rowers;
    for (const ov_render::figures::FigureInstance& figure : renderer_->figures.frame.instances) {
      if (figure.sheet == man) rowers.push_back(figure.parts);
    }
    ASSERT_EQ(rowers.size(), 1u) << c.name;
    EXPECT_EQ(rowers[0], c.headless ? drawn.crew->headless : drawn.crew->oarsman) << c.name;
  }
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// The models step bakes the impostor cards of a tree's swaying parts as it uploads the tree: far away its
// crown is drawn as cards. A frame sync that handed the models over without the bake would leave none.
TEST_F(SyncFrameSteps, TheModelsStepBakesATreesImpostorsAsItUploadsIt) {
  set_state(false, false, false);
  models::ModelRegistry& registry = game_.play_world.resource_mut<models::ModelRegistry>();
  const std::string oak = "baked/tree/oak-2.glb";
  testing::ready_sample_model(registry, oak);
  const std::uint32_t slot = registry.entries.at(oak).slot;
  frame();
  ASSERT_TRUE(std::holds_alternative<models::Loaded>(registry.entries.at(oak).load));
  ASSERT_TRUE(renderer_->models.has_value());
  const ov_render::models::ModelSlot* uploaded = ov_render::models::filled_slot(renderer_->models->state.table, slot);
  ASSERT_NE(uploaded, nullptr);
  std::size_t baked = 0;
  for (std::size_t part = 0; part < uploaded->parts.size(); ++part) baked += uploaded->has_impostor(part) ? 1 : 0;
  EXPECT_GT(baked, 0u) << "the crown's parts have their cards";
  EXPECT_LT(baked, uploaded->parts.size()) << "a part that does not sway has none";
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::game
