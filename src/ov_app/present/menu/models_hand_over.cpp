#include "ov_app/present/menu/models_hand_over.hpp"

#include "ov_app/present/props/graves.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_assets/paths.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::menu_scene {

std::optional<std::vector<ov_render::models::ModelInstance>> menu_scene_instances(
    const menu_scene::MenuSceneData& data, const models::ModelRegistry& registry) {
  std::array<std::string, 5> paths;
  for (std::size_t k = 0; k < paths.size(); ++k) paths[k] = ov_assets::baked_model_path(menu_scene::kModelNames[k]).path;
  std::vector<ov_render::models::ModelInstance> instances;
  for (std::uint32_t k = 0; k < data.groups.size(); ++k) {
    const std::vector<menu_scene::ScenePlacement>& list = data.groups[k];
    for (std::uint32_t i = 0; i < list.size(); ++i) {
      const menu_scene::ScenePlacement& p = list[i];
      const std::optional<models::PartRef> part = models::model_part_or_whole(registry, paths[k], p.variant);
      if (!part) return std::nullopt;
      ov_render::models::ModelInstance instance;
      for (std::size_t c = 0; c < 3; ++c) instance.transform[c] = {p.columns[c][0], p.columns[c][1], p.columns[c][2], 0.0f};
      instance.transform[3] = {p.translation[0], p.translation[1], p.translation[2], 1.0f};
      instance.model_slot = part->slot;
      instance.seed = (i * 0x9E3779B9u) ^ k;
      instance.tint = p.tint;
      instance.part = part->part;
      instances.push_back(instance);
    }
  }
  const std::optional<models::PartRef> ground = models::model_part_or_whole(registry, paths[4], 0);
  if (!ground) return std::nullopt;
  ov_render::models::ModelInstance instance;
  instance.model_slot = ground->slot;
  instance.seed = 1;
  instance.part = ground->part;
  instances.push_back(instance);
  return instances;
}

void sync_menu_scene(ov_ecs::World& play_world, ov_render::models::ModelState* models) {
  menu_scene::MenuScene* scene = play_world.get_resource_mut<menu_scene::MenuScene>();
  if (scene == nullptr || models == nullptr) return;
  ov_render::models::ModelState& state = *models;
  if (!play_world.resource<ov_world::MenusOnly>().value) {
    if (scene->uploaded != 0) {
      scene->uploaded = 0;
      ov_render::models::remove_instance_group(state.groups, kMenuSceneGroup);
    }
    return;
  }
  const menu_scene::MenuSceneData* data = scene->loaded();
  if (data == nullptr) return;
  const ov_world::origin::RenderOrigin& origin = play_world.resource<ov_world::origin::RenderOrigin>();
  if (scene->uploaded != 0 && scene->generation == origin.moves) return;
  const models::ModelRegistry* registry = play_world.get_resource<models::ModelRegistry>();
  if (registry == nullptr) return;
  const std::optional<std::vector<ov_render::models::ModelInstance>> instances = menu_scene_instances(*data, *registry);
  if (!instances) return;  // tried again next frame
  const ov_world::WorldPos& at = menu_scene::kSceneOrigin;
  const ov_render::Vec3 offset{static_cast<float>(at.x - origin.origin[0]), static_cast<float>(at.y - origin.origin[1]),
                               static_cast<float>(at.z - origin.origin[2])};
  ov_render::models::set_instance_group(state.groups, state.table, kMenuSceneGroup, offset, *instances, 0);
  scene->uploaded = static_cast<std::uint32_t>(instances->size());
  scene->generation = origin.moves;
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

ov_render::models::ModelInstance prop_instance(const presenters::PropInstance& prop, const std::array<double, 3>& origin) {
  ov_render::models::ModelInstance m;
  for (std::size_t c = 0; c < 3; ++c) m.transform[c] = {prop.columns[c][0], prop.columns[c][1], prop.columns[c][2], 0.0f};
  m.transform[3] = {static_cast<float>(prop.pos[0] - origin[0]) + prop.offset[0],
                    static_cast<float>(prop.pos[1] - origin[1]) + prop.offset[1],
                    static_cast<float>(prop.pos[2] - origin[2]) + prop.offset[2], 1.0f};
  m.outdoor_share = prop.one;
  m.model_slot = prop.slot;
  m.seed = prop.id;
  m.tint = {prop.tint[0], prop.tint[1], prop.tint[2]};
  m.part = prop.part;
  m.kit_surface = prop.flags;
  return m;
}

namespace {

// Sets the moving group of `key` from the props, or removes it when there are none.
void hand_moving(ov_render::models::ModelState& state, std::uint64_t key,
                 const std::vector<presenters::PropInstance>& props, const std::array<double, 3>& origin,
                 std::vector<ov_render::models::ModelInstance>& scratch) {
  if (props.empty()) {
    ov_render::models::remove_moving_group(state.groups, key);
    return;
  }
  scratch.clear();
  for (const presenters::PropInstance& p : props) scratch.push_back(prop_instance(p, origin));
  ov_render::models::set_moving_group(state.groups, state.table, key, {0.0f, 0.0f, 0.0f}, scratch);
}

}  // namespace

void sync_presented_models(ov_ecs::World& play_world, ov_render::models::ModelState* models) {
  const auto* origin = play_world.get_resource<ov_world::origin::RenderOrigin>();
  if (models == nullptr || origin == nullptr) return;
  ov_render::models::ModelState& state = *models;
  std::vector<ov_render::models::ModelInstance> scratch;
  if (auto* props = play_world.get_resource_mut<presenters::Presenters>()) {
    hand_moving(state, kPropsGroup, props->props, origin->origin, scratch);
    props->uploaded = props->props.size();
  }
  auto* graves = play_world.get_resource_mut<graves::GraveViews>();
  if (graves == nullptr) return;
  const ov_render::Vec3 offset{static_cast<float>(graves->anchor[0] - origin->origin[0]),
                               static_cast<float>(graves->anchor[1] - origin->origin[1]),
                               static_cast<float>(graves->anchor[2] - origin->origin[2])};
  if (std::exchange(graves->settled_changed, false)) {
    if (graves->settled.empty()) {
      ov_render::models::remove_instance_group(state.groups, kGravesGroup);
    } else {
      scratch.clear();
      // The settled graves lie about the anchor: their own positions are zero.
      for (const presenters::PropInstance& p : graves->settled) scratch.push_back(prop_instance(p, {0.0, 0.0, 0.0}));
      ov_render::models::set_instance_group(state.groups, state.table, kGravesGroup, offset, scratch, 0);
    }
  } else if (!graves->settled.empty() && state.groups.map.contains(kGravesGroup)) {
    ov_render::models::set_group_offset(state.groups, kGravesGroup, offset);
  }
  hand_moving(state, kRisingGravesGroup, graves->rising, origin->origin, scratch);
}

void hand_over_models(ov_ecs::World& play_world, const std::optional<ov_render::models::HandOver>& renderer,
                      const models::ImpostorBake* bake) {
  if (!renderer) return;
  models::ModelTarget target{renderer->device, renderer->queue, renderer->models, renderer->instance_changes, bake};
  models::sync_models(play_world, target);
  sync_menu_scene(play_world, &renderer->models.state);
  sync_presented_models(play_world, &renderer->models.state);
}

}  // namespace ov_app::menu_scene
