// This file defines the GLSL of the walls and their glass (the texts named "walls.wgsl" and "glass.wgsl"):
//
//   kit text     the `kit_noise` and `kit_parallax` snippets (`kit_hash`, `kit_noise`, `kit_depth`,
//                `kit_parallax`), which the kit-built models share
//   walls text   the chunk block, the vertex stage (tint, glow, flat layer, world-fixed point, window share),
//                `window_share`, `drawn_at` (the atlas row of a layer), `window_room` (the lit room behind a
//                pane), `fs_depth` (the atlas cut-out) and `fs_main` (paint, relief, moss, window glass)
//   glass text   `lead_lines` and `fs_glass` (see-through panes beside an interior, opaque ones elsewhere)
//
// Each list goes after the prelude. Every screen derivative is taken at the top of its entry, before any
// branch or discard; textures read later take explicit gradients.
#pragma once

#include <string_view>
#include <vector>

namespace ov_render::walls::internal {

// Put ahead of either list, the walls' plain detail (the `Flat` ground detail).
inline constexpr std::string_view kPlainWallsDefine = "#define OV_PLAIN_WALLS\n";

// The pieces of "walls.wgsl" and of "glass.wgsl", in order.
std::vector<std::string_view> walls_pieces();
std::vector<std::string_view> glass_pieces();

}  // namespace ov_render::walls::internal
