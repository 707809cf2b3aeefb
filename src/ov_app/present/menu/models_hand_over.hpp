// This file defines the frame sync's third step, "sync models" (`hand_over_models`): the models presenter's
// hand-over of the play world's models (`ov_app/present/models/gpu.hpp`: freed slots and groups, ready models
// packed for upload, the chunks' instance groups) into the step's record, raising its change count, then the 3D scene behind the menus (`sync_menu_scene`) and the presenters' props
// (`presenters::sync_props`, props/props_hand_over.hpp). The step's later parts (the interiors, the graves, the
// ice and the effects) are the frame sync's (`game/sync_frame.cpp`).
//
// The step runs whether or not the world passes are ready (the menus' scene shows models too), once the
// renderer's model record is made. The step fills a record of its own (`ov_render::models::HandOver`: the slots'
// changes, the change count and the groups as edits), which the renderer's prepare step writes right after it
// (`ov_render::prepare_models`). It sits with the menu scene, the highest of the areas it calls. Main thread only.
#pragma once

#include "ov_app/present/menu/scene.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/models.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::menu_scene {

// The menu scene's instance group, at the top of the key range where no presenter's keys reach.
inline constexpr std::uint64_t kMenuSceneGroup = 0xF700000000000000u;
// The menu scene's lamps: their flame power and reach.
inline constexpr float kMenuFlamePower = 22.0f;
inline constexpr float kMenuFlameReach = 6.0f;

// The scene's instances: the four lists in order (stones, trees, wood, cover), each placement with seed
// (i × 0x9E3779B9) xor k, then the ground; none while any of their models is not loaded yet.
std::optional<std::vector<ov_render::models::ModelInstance>> menu_scene_instances(
    const menu_scene::MenuSceneData& data, const models::ModelRegistry& registry);

// Behind the menus, sets the scene's group once all its models have loaded (again when the render origin
// moves), with its lamps; out of the menus, removes it once; as group edits. Nothing without a model record
// (no edits).
void sync_menu_scene(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups);

// One frame's step into the step's record.
void hand_over_models(ov_ecs::World& play_world, ov_render::models::HandOver& handed);

}  // namespace ov_app::menu_scene
