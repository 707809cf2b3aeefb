// This file defines `build_indoor_block`, which fills the interiors' `Indoors` block and their rain shelters
// each frame from the shown interiors: for each (nearest first) its building's place and turn, its rooms
// (grown by 0.12 m each side), the openings that let daylight in (the chunk's windows of the inside, then the
// doors standing open by more than 0.05) and its flames (the hearths, ovens, forges, stoves and fire pits
// burn by the fire strength in orange, every other light by the lamp strength in yellow, all flickering),
// and a shelter box over every room.
//
// What it reads of the realm: a building's `origin`, `rot_cos`/`rot_sin` and `base_height`; its interior's
// `rooms` (`area` in the building's frame, `floor` and `top` above the base), its `openings` as doors (the
// door number `code`, quarter turns `facing`, foot `at`, `width`, `height`; an opening whose kind word is
// "none" has no leaf and is never a door) and its `fires` as the lights (`kind` a realm text, `at`, the reach
// `radius`, the size `strength`).
#pragma once

#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_ecs/world.hpp"
#include "ov_realm/realm.hpp"
#include "ov_world/sky.hpp"

#include <array>

namespace ov_app::interiors {

// How far each room is grown on every side for its light and its shelter, metres.
inline constexpr double kRoomGrowth = 0.12;

// What one frame's block reads besides `Interiors`.
struct BlockInputs {
  const ov_realm::Realm* realm = nullptr;  // none: the block holds no building
  const ov_ecs::World* world = nullptr;    // the chunk entities with their contents (for the windows)
  const lights::LightSet* lights = nullptr;
  double time_of_day = 0.0;
  ov_world::sky::Weather weather;
  double clock = 0.0;               // game seconds (the flames' flicker)
  std::array<double, 3> origin{};   // the render origin
};

// Rebuilds `indoor_block` and `shelters` of `state` from its shown interiors (`near`).
void build_indoor_block(Interiors& state, const BlockInputs& in);

}  // namespace ov_app::interiors
