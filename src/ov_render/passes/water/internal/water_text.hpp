// This file defines the water's GLSL (the text named "water.wgsl" after the prelude, the hash piece and the
// wind piece): the waves piece (`Waves`, `wave_unit`, `wave_height_for`) and the water body with its three
// vertex entries (`vs_main` for the coarse mesh, `vs_fine` for the subdivided cells near the eye, `vs_spray`
// for the spray sprites) and two fragment entries (`fs_main`, `fs_spray`).
//
// Screen derivatives are taken at the top of `fs_main`; the marches through the screen, the mirror view
// and the reflection map read their textures with explicit levels, so no implicit derivative sits in a loop.
#pragma once

#include <string_view>

namespace ov_render::water::internal {

std::string_view waves_text();
std::string_view water_body_text();

}  // namespace ov_render::water::internal
