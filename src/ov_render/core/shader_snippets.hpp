// This file defines the shader snippets that passes of several kinds share, each a GLSL text that goes after
// the prelude (`compose_shader`) in the order a pass lists them. Snippets used by one pass only live with it.
//
//   pcg_hash_snippet      `pcg_hash`, `lhash` (a point's hash in [0, 1]), `gnoise` (value noise over lhash)
//   ft_hash_snippet       `ft_hash`, `ft_noise`, `far_turf_base`, `canopy_mid` (far ground colours)
//   wind_snippet          the `Wind` struct, `wind_bump`, `wind_gust`
//   ov_bayer_snippet      `ov_bayer` (4 x 4 ordered dither), `ov_dither_shift`, `ov_hand_over`, `ov_dither`,
//                       `ov_fade_keeps`; reads `view.params.w`, so it needs the view text before it
//   carried_light_snippet `CARRIED`, `carried_light` (the viewer's own light); needs the whole prelude
//   kit_noise_snippet     `kit_hash`, `kit_noise` (value noise over kit_hash), the building kit's noise
//   kit_parallax_snippet  `kit_depth`, `kit_parallax` (steep parallax over a kit relief row; fragment stage
//                       only), the building kit's relief for walls and kit-built models
//   glass_bands_snippet   `glass_bands`, `lantern_glass_share`, `pane_sky`, `lantern_tint`, `lantern_sheen`;
//                       needs the whole prelude
//   glass_glow_snippet    `GLASS_GLOW`, `glass_glow` (the light of lit lanterns and windows); needs the whole
//                       prelude and `kit_noise_snippet` before it
#pragma once

#include <string_view>

namespace ov_render {

std::string_view pcg_hash_snippet();
std::string_view ft_hash_snippet();
std::string_view wind_snippet();
std::string_view ov_bayer_snippet();
std::string_view carried_light_snippet();
std::string_view kit_noise_snippet();
std::string_view kit_parallax_snippet();
std::string_view glass_bands_snippet();
std::string_view glass_glow_snippet();

}  // namespace ov_render
