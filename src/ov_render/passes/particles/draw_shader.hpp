// This file defines the particle draw's shader text ("particles"): `vs_main` turns each listed particle into
// a camera-facing quad shaped by its kind, `fs_main` writes its weighted colour, coverage and glow. It follows
// the renderer's prelude (group 0, the frame view); group 1 holds the particle resources. Put ahead of it,
// `kFlatParticlesDefine` makes the flat draw's fragment instead, which writes the scene and the velocity
// target's blue directly.
#pragma once

#include <string_view>

namespace ov_render::particles {

std::string_view draw_shader_text();

inline constexpr std::string_view kFlatParticlesDefine = "#define OV_FLAT_PARTICLES\n";

}  // namespace ov_render::particles
