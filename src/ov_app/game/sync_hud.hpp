// This file defines the HUD's place in the frame sync: its last step ("sync rest, view, HUD") draws what lies
// over the 3D view, while the game is played and no view is staged without the HUD, in this order:
//
//   1 scales (below); the camera and the render origin from the frame input
//   2 the speaker left out: the staged knight under a staged view; else the player in the first-person view,
//     nobody in the third-person view
//   3 speech bubbles (bubbles_draw.hpp), drawn at once, under everything after them
//   4 name tags (hud/tags.hpp) into `HudState`
//   5 frame statistics: each new frame report's time added once into `HudState`'s sums
//   6 key labels, made again only on a new key map or device (hud_step.hpp)
//   7 the `HudFrame`: the player's knight (health, stamina and its most, the action slots, the purse and the
//     quick item, the fallen flags), the foe plates, the action prompt, the touch controls (played by touch,
//     the map shut), the chat over them, the labels, the fallen screen's texts, the curtain (the travel
//     caption at its fade), the info lines' switch (`showFps`) and, while the showcase turn runs, the message
//     mode
//   8 drawing. With the in-game menu over the game: the menu alone over the bubbles, then the phone hint.
//     Otherwise the HUD (hud/draw_hud.hpp), the chat panel (not in message mode), the screens over the
//     game and the pause's banner and word unless a full curtain covers them; then the curtain, the map and
//     the phone hint
//
// The HUD's pixel scale follows the surface:
//
//   e = surface width / logical width (1 without a logical size)
//   s = min(surface width / e / 1280, surface height / e / 720)
//   p = max((s > 1 ? s^0.75 : 1) × interface size, 0.25) × e,  W × H = surface / p
//
// Main thread only.
#pragma once

#include "ov_app/hud/frame.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_render/face/renderer.hpp"

#include <array>
#include <cstdint>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::game {

// The HUD's pixels per unit for a surface of `surface` pixels, a window of `logical` units (0 unknown) and the
// interface size setting.
float hud_pixel_scale(std::array<float, 2> surface, std::array<float, 2> logical, double hud_scale);

// The simulation id of the player's own body, 0 for none: the staged knight while a view is staged; else 0 in
// the third-person view, else the player the simulation host holds (its `SimHost` must exist then). The HUD
// leaves the own speech bubbles out by it and the boats draw the own rower without his head, so the own head
// is hidden only while the camera is in it.
std::uint32_t own_id(const GameState& game);

// Whether the HUD is left out of the frame: while a view is staged without it (the menus' screen is still drawn).
bool hud_left_out(const GameState& game);

// Fills `frame` for the knight `player` of the simulation world `sim` (empty fields where a part is missing).
void fill_hud_frame(play::hud::HudFrame& frame, const ov_ecs::World& sim, std::uint32_t player);

// The HUD over this frame, when the game is played and a player view is shown; `frame` is this frame's filled
// frame input (the view-projection, the eye and the render origin).
void sync_hud(GameState& game, ov_render::overlay::HandOver& overlay, const ov_render::FrameInput& frame);

// The frame's interface drawn onto `overlay` for a display of `display` pixels, without the pictures'
// uploads: what `sync_hud` draws (a screenshot tool photographs it).
void draw_hud_frame(GameState& game, ov_render::overlay::QuadList& overlay, std::array<std::uint32_t, 2> display,
                    const ov_render::FrameInput& frame);

}  // namespace ov_app::game
