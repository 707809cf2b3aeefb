// This file defines the cliffs' GLSL (the text named "cliffs.wgsl"): the vertex stage that places a chunk's
// faces and hands on the look code and the height above the foot, the ragged foot both fragment entries
// discard by, `fs_depth`, and `fs_main`, which tones the facets, paints the rock, grows grass or snow on
// ledges and shades it with `rock_shade`. It goes after the prelude.
//
// Screen derivatives are taken at the top of both fragment entries, before the foot's discard; the paint
// and the grain sample with explicit gradients, so no implicit derivative follows a discard.
#pragma once

#include <string_view>

namespace ov_render::cliffs::internal {

std::string_view cliffs_text();

}  // namespace ov_render::cliffs::internal
