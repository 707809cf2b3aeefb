// This file defines the GLSL of the hi-Z passes, used as stored (without the prelude): "hiz.wgsl" (`cs_first`,
// the scene depth into level 0), "hiz_down.wgsl" (`cs_down`, one level into the next) and "hiz_cull.wgsl"
// (`cs_models` and `cs_cards`, chosen by the entry's definition).
//
// The pyramid is stored through r32f storage images and read back with texel loads; the cull shader's
// prefix sum runs over workgroup memory with `barrier()` between its doubling steps.
#pragma once

#include <string_view>

namespace ov_render::hiz::internal {

std::string_view hiz_first_text();
std::string_view hiz_down_text();
std::string_view hiz_cull_text();

}  // namespace ov_render::hiz::internal
