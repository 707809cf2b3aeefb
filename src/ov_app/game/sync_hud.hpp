// This file defines the HUD's place in the frame sync: in its last step ("sync rest, view, HUD") the frame's
// `HudFrame` is filled from the player's knight (health, stamina and its most, the action slots, the purse
// and the quick item, the fallen flags) and the HUD is drawn onto the renderer's overlay quads, while the
// game is played. The HUD's pixel scale follows the surface:
//
//   e = surface width / logical width (1 without a logical size)
//   s = min(surface width / e / 1280, surface height / e / 720)
//   p = max((s > 1 ? s^0.75 : 1) × interface size, 0.25) × e,  W × H = surface / p
//
// Main thread only.
#pragma once

#include "ov_app/play/hud/frame.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/renderer.hpp"

#include <array>
#include <cstdint>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::game {

// The HUD's pixels per unit for a surface of `surface` pixels, a window of `logical` units (0 unknown) and the
// interface size setting.
float hud_pixel_scale(std::array<float, 2> surface, std::array<float, 2> logical, double hud_scale);

// Fills `frame` for the knight `player` of the simulation world `sim` (empty fields where a part is missing).
void fill_hud_frame(play::hud::HudFrame& frame, const ov_ecs::World& sim, std::uint32_t player);

// The HUD over this frame, when the game is played and a player view is shown.
void sync_hud(GameState& game, ov_render::Renderer& renderer);

}  // namespace ov_app::game
