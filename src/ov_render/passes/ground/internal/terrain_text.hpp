// This file defines the terrain pass's GLSL (the text named "terrain.wgsl"): the vertex stage that places a
// chunk's grid vertices and decodes their weights, `fs_depth`, and `fs_main`, which builds the ground from
// the fourteen ground layers and procedural detail and lights it with the prelude's model. It goes after
// the prelude and the hash snippets (`terrain_pieces`).
//
// GLSL leaves derivatives undefined in non-uniform control flow, so every weight-gated step runs for the
// whole quad with its gate folded into its weight (a step whose gate is shut mixes by 0); the relief marches,
// which stop at their first hit, take no derivatives. Screen footprints (`fwidth` of the ground coordinate)
// are taken once at the top.
#pragma once

#include <string_view>
#include <vector>

namespace ov_render::terrain::internal {

// The terrain body, vertex and fragment stages.
std::string_view terrain_text();
// The snippets the body needs after the prelude, in order, ending with the body.
std::vector<std::string_view> terrain_pieces();
// The line that, ahead of the pieces, makes the flat ground: no relief marches, no joint grass.
inline constexpr std::string_view kFlatReliefDefine = "#define OV_FLAT_RELIEF\n";
// The shadow caster's vertex stage (no fragment stage), after the prelude.
std::string_view terrain_shadow_text();

}  // namespace ov_render::terrain::internal
