// Test support: the knight creator drawn through the interface frame with its figure's portrait painted by the
// frame sync's portrait step and the renderer's studio passes (`render_shots portraits`, the portrait picture
// tests).
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/renderer.hpp"
#include "ov_rules/looks.hpp"

#include <cstddef>

namespace ov_app::testing {

// Draws `frames` interface frames of the creator at the renderer's display size over `play_world`'s portrait
// cache, each frame running the portrait step after the screen; the creator shows `looks`. Returns the first
// frame (1-based) whose tree held the painted portrait, 0 for none.
std::size_t draw_creator_portrait(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                  const ov_rules::looks::Looks& looks, std::size_t frames = 3);

// The looks of the picture: a fair, dark-haired knight in red and gold.
ov_rules::looks::Looks portrait_scene_looks();

}  // namespace ov_app::testing
