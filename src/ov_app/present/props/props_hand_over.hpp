// This file defines the props' and graves' parts of the frame sync's step "sync models": the presenters'
// moving models (`sync_props`, with the models presenter and the menu scene, menu/models_hand_over.hpp) and,
// after the interiors, the graves (`sync_grave_groups`), as instance groups of the renderer's model record,
// handed as group edits. Main thread only.
#pragma once

#include "ov_app/present/props/props.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/models.hpp"

#include <array>
#include <cstdint>

namespace ov_app::presenters {

// The presenters' moving models (loot, chests, arrows and seeds in flight, stuck arrows) and the graves.
inline constexpr std::uint64_t kPropsGroup = static_cast<std::uint64_t>(-69);
inline constexpr std::uint64_t kGravesGroup = static_cast<std::uint64_t>(-72);
inline constexpr std::uint64_t kRisingGravesGroup = static_cast<std::uint64_t>(-73);

// A presenter's model as the renderer draws it: the axes copied, the translation the instance's position
// less `origin` (as f32) plus its column 3; open-air share, seed (the thing's id), tint, part and flag byte
// (the building-kit surface) copied, no glow.
ov_render::models::ModelInstance prop_instance(const PropInstance& prop, const std::array<double, 3>& origin);

// The presenters' props as one moving group, removed while there are none (their count kept as uploaded).
// Nothing without a model record (no edits), a render origin or the props presenter's `Presenters`.
void sync_props(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups);

// The settled graves as one group about their anchor, set again only when the graves presenter changed them
// and otherwise moved with the render origin (the change count untouched), and the rising graves as a moving
// group. Nothing without a model record (no edits), a render origin or the graves presenter's `GraveViews`.
void sync_grave_groups(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups);

}  // namespace ov_app::presenters
