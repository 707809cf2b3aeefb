// This file defines the sample town's room scene for picture tests and `tools/render_shots` ("room"): a house
// of the first street (town building 6, at x 8 to 16, z 72 to 78) seen from inside by day, its west door
// standing open, drawn by whole frames through the game's paths: the ground of the chunks about it, the walls
// of their houses built by the walls job with the room's own walls, floor and ceiling shown as the interior's
// pieces, the door leaves and the furniture grouped by the interiors presenter from the chunk's inside (the
// open leaf turned about its hinge), the placed kit pieces and oaks by the models presenter, and the room lit
// by the interiors presenter's indoor block: its hearth's flame and the day coming in through the open door
// and the windows.
//
//   auto r = ov_render::testing::offscreen_renderer(256, 192);
//   const ov_app::testing::RoomShot shot = ov_app::testing::draw_sample_room(*r);
//   // r->hdr_scene holds the picture
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <cstdint>

namespace ov_app::testing {

// What the scene drew: the frame's input, the open door's key, where its leaf's outer edge stands swung open
// and where the hearth's flame burns (world metres), the indoor block's counts as handed (buildings, rooms,
// openings, flames) and whether the viewer stood in a room.
struct RoomShot {
  ov_render::FrameInput input;
  std::uint32_t door = 0;
  std::array<double, 3> leaf_edge{};
  std::array<double, 3> flame{};
  std::array<std::uint32_t, 4> counts{};
  bool inside = false;  // the interiors presenter found the viewer inside a room of a shown interior
};

// Builds the scene in `renderer` (the terrain and walls passes installed when no world passes are, its
// terrain chunks, walls and model groups replaced) and draws two frames; with `lit` false the same frames
// with the room's flames out. Waits for the GPU.
RoomShot draw_sample_room(ov_render::Renderer& renderer, bool lit = true);

}  // namespace ov_app::testing
