/*
 * Turns the loaded menu scene into one instance group for the renderer and keeps it in step with
 * the play world. `sync_menu_scene` runs each frame and compares the scene's `uploaded` and
 * `generation` with the world's state, so it queues an edit only when something changed. When it
 * sets the group it also passes the scene's fire points to the light set.
 */
#include "ov_app/present/menu/models_hand_over.hpp"

#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/props/props_hand_over.hpp"
#include "ov_assets/menu_scene.hpp"
#include "ov_assets/paths.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::menu_scene {

std::optional<std::vector<ov_render::models::ModelInstance>> menu_scene_instances(
    const menu_scene::MenuSceneData& data, const models::ModelRegistry& registry) {
  // The first four paths belong to the placement lists, in the same order as `data.groups`; the
  // fifth is the ground.
  std::array<std::string, 5> paths;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    paths[k] = ov_assets::baked_model_path(ov_assets::menu_scene::kModelNames[k]).path;
  }
  std::vector<ov_render::models::ModelInstance> instances;
  for (std::uint32_t k = 0; k < data.groups.size(); ++k) {
    const std::vector<menu_scene::ScenePlacement>& list = data.groups[k];
    for (std::uint32_t i = 0; i < list.size(); ++i) {
      const menu_scene::ScenePlacement& p = list[i];
      const std::optional<models::PartRef> part = models::model_variant(registry.entries, paths[k], p.variant);
      // One model not yet found drops the whole list, so the scene never appears in part.
      if (!part) return std::nullopt;
      ov_render::models::ModelInstance instance;
      // The three axis columns end in 0 and the translation in 1, as an affine matrix needs.
      for (std::size_t c = 0; c < 3; ++c) instance.transform[c] = {p.columns[c][0], p.columns[c][1], p.columns[c][2], 0.0f};
      instance.transform[3] = {p.translation[0], p.translation[1], p.translation[2], 1.0f};
      instance.model_slot = part->slot;
      // The product wraps at 32 bits: for list 0, placement 2 gives 0x3C6EF372. The xor with `k`
      // makes equal positions in different lists differ.
      instance.seed = (i * 0x9E3779B9u) ^ k;
      instance.tint = p.tint;
      instance.part = part->part;
      instances.push_back(instance);
    }
  }
  const std::optional<models::PartRef> ground = models::model_variant(registry.entries, paths[4], 0);
  if (!ground) return std::nullopt;
  // The ground keeps the default transform and tint. It is added last, so a finished list holds at
  // least one instance.
  ov_render::models::ModelInstance instance;
  instance.model_slot = ground->slot;
  instance.seed = 1;
  instance.part = ground->part;
  instances.push_back(instance);
  return instances;
}

void sync_menu_scene(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups) {
  menu_scene::MenuScene* scene = play_world.get_resource_mut<menu_scene::MenuScene>();
  if (scene == nullptr || groups == nullptr) return;
  ov_render::models::GroupEdits& state = *groups;
  if (!play_world.resource<ov_world::MenusOnly>().value) {
    // `uploaded` doubles as the mark that the group is set. Zeroing it makes the removal happen
    // once, and lets a return to the menus set the group again.
    if (scene->uploaded != 0) {
      scene->uploaded = 0;
      ov_render::models::queue_remove(state, kMenuSceneGroup);
    }
    return;
  }
  const menu_scene::MenuSceneData* data = scene->loaded();
  if (data == nullptr) return;
  const ov_world::origin::RenderOrigin& origin = play_world.resource<ov_world::origin::RenderOrigin>();
  // The group's offset is relative to the render origin, so it goes stale when `moves` changes.
  if (scene->uploaded != 0 && scene->generation == origin.moves) return;
  const models::ModelRegistry* registry = play_world.get_resource<models::ModelRegistry>();
  if (registry == nullptr) return;
  const std::optional<std::vector<ov_render::models::ModelInstance>> instances = menu_scene_instances(*data, *registry);
  // `uploaded` and `generation` are still untouched here, which is what makes the next frame try
  // again.
  if (!instances) return;  // tried again next frame
  const ov_world::WorldPos& at = menu_scene::kSceneOrigin;
  // Subtracted as doubles and narrowed afterwards, so a position far from the world's zero keeps
  // its precision near the render origin.
  const ov_render::Vec3 offset{static_cast<float>(at.x - origin.origin[0]), static_cast<float>(at.y - origin.origin[1]),
                               static_cast<float>(at.z - origin.origin[2])};
  ov_render::models::queue_set(state, kMenuSceneGroup, offset, *instances, 0);
  scene->uploaded = static_cast<std::uint32_t>(instances->size());
  scene->generation = origin.moves;
  // Lamps are kept in world coordinates, so the scene's points are added to its origin and not to
  // the render offset. Each call replaces the earlier fire lamps, so setting the group again does
  // not double them.
  if (lights::LightSet* set = play_world.get_resource_mut<lights::LightSet>()) {
    std::vector<std::array<double, 3>> points;
    points.reserve(data->points.size());
    for (const std::array<float, 3>& p : data->points) {
      points.push_back({at.x + static_cast<double>(p[0]), at.y + static_cast<double>(p[1]), at.z + static_cast<double>(p[2])});
    }
    set->flame_power = kMenuFlamePower;
    set->flame_reach = kMenuFlameReach;
    lights::lights_from_values(*set, points);
  }
}

void hand_over_models(ov_ecs::World& play_world, ov_render::models::HandOver& handed) {
  models::sync_models(play_world, handed);
  // `groups` is a member of the record, so the null check in `sync_menu_scene` does not apply on
  // this path.
  sync_menu_scene(play_world, &handed.groups);
  presenters::sync_props(play_world, &handed.groups);
}

}  // namespace ov_app::menu_scene
