// This file defines the ground cover's GLSL (the text named "cover.wgsl"): the instance placement every entry
// shares (variant, distance fade and hashed thinning, scale, yaw, lean or lying tilt, wind sway and swell,
// walkers' press, snow), `fs_depth` (the picture's alpha cut), `fs_main` (the blade, crop and canopy-toned
// looks and their light) and `fs_velocity` (the plant's own motion: placed once with this frame's wind and
// once with the last frame's). It goes after the prelude, the integer hash, the far-turf and the wind texts.
//
// An instance the fade or the thinning drops, or a fluffy blade cut to nothing, gets the clip position
// (0, 0, −1, 1), outside the depth range; a vertex number beyond the kind's vertices reads a zeroed vertex.
#pragma once

#include <string_view>

namespace ov_render::cover::internal {

std::string_view cover_text();

}  // namespace ov_render::cover::internal
