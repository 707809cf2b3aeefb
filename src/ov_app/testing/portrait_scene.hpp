// Test support: the knight creator drawn through the interface frame with its live figure painted by the
// frame sync's portrait step and the renderer's studio passes (`render_shots portraits`, the portrait picture
// tests), and the character sheet the same way with its turning knight (`render_shots sheet-figure`).
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_rules/looks.hpp"

#include <array>
#include <cstddef>

namespace ov_app::testing {

// Draws `frames` interface frames of the creator at the renderer's display size over `play_world`'s portrait
// cache, each frame running the portrait step after the screen; the creator shows `looks`. Returns the first
// frame (1-based) whose tree's picture showed the figure's slot, 0 for none; `picture`, when given, takes the
// picture's rectangle (x, y, width, height in the display's pixels) of the last frame.
std::size_t draw_creator_portrait(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                  const ov_rules::looks::Looks& looks, std::size_t frames = 3,
                                  std::array<float, 4>* picture = nullptr);

// Draws `frames` interface frames of the open character sheet at the renderer's display size: a knight with
// sword and shield (or, with `staff`, his glowing staff in hand) turned to `yaw` radians, each frame running the
// portrait step after the sheet. Returns the first frame (1-based) whose tree showed the painted figure, 0 for
// none.
std::size_t draw_sheet_figure(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                              const ov_rules::looks::Looks& looks, float yaw, bool staff, std::size_t frames = 3);

// The looks of the picture: a fair, dark-haired knight in red and gold.
ov_rules::looks::Looks portrait_scene_looks();

}  // namespace ov_app::testing
