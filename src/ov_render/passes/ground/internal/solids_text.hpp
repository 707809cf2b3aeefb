// This file defines the GLSL of the solids (the text named "solids.wgsl"): the rock, cave walls and cave
// floors that travel with the terrain chunks. The vertex stage places a chunk's 24-byte vertices; `fs_depth`
// writes nothing; `fs_main` turns steep faces to bare rock, paints cave stone (`cave_paint`: two triplanar
// reads of the stone maps' red channel and the bedding of `cave_stone`), shades open-air rock with
// `shade_solid`, lights caves by the glow caps and the carried light, and fogs them with distance.
// It goes after the prelude and the carried-light snippet.
#pragma once

#include <string_view>
#include <vector>

namespace ov_render::solids::internal {

// The pieces of "solids.wgsl" after the prelude, in order.
std::vector<std::string_view> solids_pieces();

}  // namespace ov_render::solids::internal
