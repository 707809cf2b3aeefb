// This file defines the GLSL of the impostors: the bake text (named "impostor_bake.wgsl", compiled as
// stored, without the prelude), which draws a model part's 8 side views and 8 tilted views into the atlas's
// colour, normal and rest pictures in one instanced draw, and the card text (named "impostor.wgsl", after the
// prelude and the `ov_bayer` snippet), which turns each card record into a camera-facing quad of six
// vertices and blends the two nearest baked views and the side and top bands per pixel.
//
// The card's entries are `fs_depth` (coverage and keep share only) and `fs_main` (shaded on the prepass's
// depth). Screen derivatives are taken at the top of every fragment entry, before any discard.
#pragma once

#include <string_view>
#include <vector>

namespace ov_render::models::internal {

std::string_view impostor_bake_text();
// The snippets the card body needs after the prelude, in order, ending with the body.
std::vector<std::string_view> impostor_pieces();

}  // namespace ov_render::models::internal
