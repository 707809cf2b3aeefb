// This file defines the function parts of the three prelude texts, which `shader.cpp` joins to their
// declarations: the view text's air, surface and land-shadow functions, the indoor text's lit interiors
// and the lighting text's shading and sun-shadow sampling. Private to ov_render.
#pragma once

#include <string_view>

namespace ov_render::internal {

std::string_view view_functions();
std::string_view indoor_functions();
std::string_view lighting_functions();

}  // namespace ov_render::internal
