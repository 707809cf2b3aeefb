// This file defines the far tiles' GLSL (the text named "far.wgsl"): the vertex stage that places a tile's
// vertices and lifts rock forms on steep land, the mask test both fragment entries discard by, `fs_depth`,
// and `fs_main`, which paints rock, snow and water on the coarse ground. It goes after the prelude.
//
// Screen derivatives are taken at the top of `fs_main`, before any branch; the painted rock samples with
// explicit gradients, so its branches may skip work.
#pragma once

#include <string_view>

namespace ov_render::far::internal {

std::string_view far_text();

}  // namespace ov_render::far::internal
