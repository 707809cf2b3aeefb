// This file defines the townsfolk bodies scene for picture tests and `tools/render_shots` ("townsfolk-bodies"):
// persons of the sample realm (`sample_people.hpp`), each dressed from its own record, drawn on the sample
// world's body models (`sample_knight.hpp`, the boats' plain man as the gear figure) through the people
// presenter and `people::push_people`: a grown man, a grown woman and a child side by side 5 m before the camera,
// facing it, and beside them the keeper of the town's general store keeping shop and a craftsman at work a
// metre short of his sawing station. The realm is the sample one with its town's first building kept as a
// "general store" by the town's first household, and the craftsman's station given.
//
//   auto r = ov_render::testing::offscreen_renderer(256, 160);
//   ov_ecs::World world;
//   const TownsfolkBodiesShot shot = ov_app::testing::draw_townsfolk_bodies(*r, world, {-1, -1, -1, 1});
//   // r->hdr_scene holds the picture; world holds the presenter (`game::TownFigures`)
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/figures/figures.hpp"

#include <array>
#include <cstdint>

namespace ov_app::testing {

// Where the row stands: x of the man, the woman, the child, the keeper and the worker, all at z = −5.
inline constexpr std::array<double, 5> kBodiesRowX{-1.6, -0.8, 0.0, 0.9, 1.8};
inline constexpr double kBodiesRowZ = -5.0;

// What the scene drew: the view, and the realm index of each person of the row in `kBodiesRowX`'s order.
struct TownsfolkBodiesShot {
  ov_render::figures::PlanView view;
  std::array<std::uint32_t, 5> persons{};
};

// Builds the scene in `renderer` (the figures pass only, cleared to `clear`), steps the presenter `frames`
// frames of 1/30 s and draws it. Waits for the GPU.
TownsfolkBodiesShot draw_townsfolk_bodies(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                          const std::array<double, 4>& clear, int frames = 12);

}  // namespace ov_app::testing
