// This file defines the water's look of a frame, `water_look`: the deep, shallow and foam colours, the glint
// and the light of the mirrored land, from the frame's atmosphere (day factor, the key light, the low sun's
// sky tint, the region's water tints) and the rain. Night and day colours are blended by the day factor, the
// region's tints weigh in by day, a sinking sun tints open water with the sky, and rain falling as snow makes
// no rings.
#pragma once

#include "ov_render/sky/compute.hpp"
#include "ov_render/water_pass.hpp"

namespace ov_app::water {

// The look for `air` with `rain` falling (0 without weather); the mirror scale is left at `base`'s.
ov_render::water::WaterLook water_look(const ov_render::sky::Air& air, float rain,
                                       const ov_render::water::WaterLook& base = {});

}  // namespace ov_app::water
