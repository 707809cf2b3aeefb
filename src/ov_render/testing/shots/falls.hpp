// This file defines the falls' synthetic scene "falls" (`draw_falls_scene`, 256 × 256): a waterfall's sheet
// dropping 30 m into its billows, a far ribbon 1.5 km off with its puff, a foam collar around a stone in
// running water and two glowing pools, drawn by the pools and falls passes over a plain grey-blue backdrop.
#pragma once

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render::shots {

void draw_falls_scene(Renderer& renderer);

}  // namespace ov_render::shots
