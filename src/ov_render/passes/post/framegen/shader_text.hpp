// This file defines the text of the frame generation's shader "framegen.wgsl" (GLSL, entry points chosen by
// `OV_ENTRY_*`): the prepare pass `cs_prepare`, the packed luminance `fs_luma` and `fs_luma_down`, the optical
// flow `cs_flow_search`, `cs_flow_filter`, `cs_flow_scale` and `cs_flow_resolve`, the made frame's
// `cs_game_field`, `cs_game_pyramid0`, `cs_game_pyramid`, `cs_flow_field`, `cs_disocclusion`, `cs_interpolate`,
// `cs_colour_pyramid0` and `cs_colour_pyramid`, and the composites `fs_made` and `fs_real` over `vs_full`.
#pragma once

#include <string_view>

namespace ov_render::framegen {

std::string_view shader_text();

}  // namespace ov_render::framegen
