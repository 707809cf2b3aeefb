// This file defines the water's look of a frame, `water_look`: the deep, shallow and foam colours, the glint
// and the light of the mirrored land, from the frame's atmosphere (day factor, the key light, the low sun's
// sky tint, the region's water tints) and the rain. Night and day colours are blended by the day factor, the
// region's tints weigh in by day, a sinking sun tints open water with the sky, and rain falling as snow makes
// no rings.
#pragma once

#include "ov_render/face/sky.hpp"
#include "ov_render/face/water.hpp"

namespace ov_app::water {

// The look for `air` with `rain` falling (0 without weather) written over `look`; its mirror scale is left as
// it stands. The water step writes the pass's look in its place: made aside, the record was copied twice a
// frame.
void set_water_look(const ov_render::sky::Air& air, float rain, ov_render::water::WaterLook& look);

// The look for `air` with `rain` falling (0 without weather); the mirror scale is left at `base`'s.
inline ov_render::water::WaterLook water_look(const ov_render::sky::Air& air, float rain,
                                              const ov_render::water::WaterLook& base = {}) {
  ov_render::water::WaterLook look = base;
  set_water_look(air, rain, look);
  return look;
}

}  // namespace ov_app::water
