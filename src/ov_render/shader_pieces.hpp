// This file defines the shader pieces that passes of several kinds share, each a GLSL text that goes after
// the prelude (`compose_shader`) in the order a pass lists them. Pieces used by one pass only live with it.
//
//   pcg_hash_piece      `pcg_hash`, `lhash` (a point's hash in [0, 1]), `gnoise` (value noise over lhash)
//   ft_hash_piece       `ft_hash`, `ft_noise`, `far_turf_base`, `canopy_mid` (far ground colours)
//   wind_piece          the `Wind` struct, `wind_bump`, `wind_gust`
//   ov_bayer_piece      `ov_bayer` (4 x 4 ordered dither), `ov_dither_shift`, `ov_hand_over`, `ov_dither`,
//                       `ov_fade_keeps`; reads `view.params.w`, so it needs the view text before it
//   carried_light_piece `CARRIED`, `carried_light` (the viewer's own light); needs the whole prelude
//   glass_bands_piece   `glass_bands`, `lantern_glass_share`
#pragma once

#include <string_view>

namespace ov_render {

std::string_view pcg_hash_piece();
std::string_view ft_hash_piece();
std::string_view wind_piece();
std::string_view ov_bayer_piece();
std::string_view carried_light_piece();
std::string_view glass_bands_piece();

}  // namespace ov_render
