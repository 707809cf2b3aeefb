/*
 * A small stand of oaks is loaded into a world of its own, uploaded to the renderer and placed as
 * one instance group. `WoodLook` picks the upload path and whether the group is set at all. The
 * order is fixed: the model is readied and its registry moved into the world, the hand-over
 * uploads it, and only then are slots looked up for the instances.
 */
#include "ov_app/testing/wood_scene.hpp"

#include "ov_app/game/sync_frame.hpp"
#include "ov_app/present/menu/models_hand_over.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_app/testing/town_scene.hpp"
#include "ov_base/fatal.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::testing {

namespace {

const std::string kOak = "baked/tree/oak-2.glb";
constexpr float kSpacing = 10.0f;
constexpr float kLens = 0.12f;  // vertical field of view, radians

}  // namespace

ov_render::FrameInput wood_input(const ov_render::Renderer& renderer, float distance) {
  return daylight_view(renderer, {0.0f, 4.5f, distance}, {0.0f, 4.5f, 0.0f}, kLens * kWoodDistance / distance);
}

std::unique_ptr<SampleWood> build_sample_wood(ov_render::Renderer& renderer, WoodLook look) {
  ov_render::shots::ensure_world(renderer);
  auto wood = std::make_unique<SampleWood>();
  ov_ecs::World& world = wood->world;
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  ready_sample_model(registry, kOak);
  world.insert_resource(std::move(registry));
  insert_scene_places(world);
  ov_render::renderer_models(renderer);
  if (look == WoodLook::Meshes) {
    // The slots written without cards; the step's group edits are left unapplied.
    ov_render::models::HandOver handed;
    menu_scene::hand_over_models(world, handed);
    handed.groups.edits.clear();
    ov_render::prepare_models(renderer, handed);
  } else {
    game::hand_over_models_with_cards(world, renderer);
  }
  // The oaks are uploaded by now, but without an instance group none of them is drawn.
  if (look == WoodLook::Bare) return wood;

  // Fetched back from the world because the local registry was moved from.
  const models::ModelRegistry& loaded = *world.get_resource<models::ModelRegistry>();
  std::vector<ov_render::models::ModelInstance> instances;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Runs from 1 to 9, never 0: row 2, column 0 gives 7. It also sets the yaw, from 0.7 to 6.3
      // radians.
      const auto seed = static_cast<std::uint32_t>(row * 3 + column + 1);
      const std::optional<models::PartRef> part = models::model_part(loaded.entries, kOak, "", seed);
      if (!part) ov_base::fatal("the sample oak did not load");
      const float yaw = 0.7f * static_cast<float>(seed);
      ov_render::models::ModelInstance instance;
      // Each inner list is a column: a turn about y, then the position. Columns and rows 0, 1 and
      // 2 land at −10, 0 and 10 m, which centres the stand on the origin.
      instance.transform = {{{std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f},
                             {0.0f, 1.0f, 0.0f, 0.0f},
                             {std::sin(yaw), 0.0f, std::cos(yaw), 0.0f},
                             {kSpacing * static_cast<float>(column - 1), 0.0f, kSpacing * static_cast<float>(row - 1),
                              1.0f}}};
      instance.model_slot = part->slot;
      instance.part = part->part;
      // The product wraps at 32 bits, spreading small neighbouring seeds far apart: 2 becomes
      // 0x3C6EF372. The factor is odd, so different seeds stay different.
      instance.seed = seed * 0x9E3779B9u;
      instances.push_back(instance);
    }
  }
  ov_render::models::ModelState& state = ov_render::renderer_models(renderer).state;
  ov_render::models::set_instance_group(state.groups, state.table, kWoodGroup, {0.0f, 0.0f, 0.0f}, instances, 0);
  return wood;
}

ov_render::FrameInput draw_sample_wood(ov_render::Renderer& renderer, WoodLook look) {
  const std::unique_ptr<SampleWood> wood = build_sample_wood(renderer, look);
  const ov_render::FrameInput input = wood_input(renderer);
  draw_twice(renderer, input);
  return input;
}

}  // namespace ov_app::testing
