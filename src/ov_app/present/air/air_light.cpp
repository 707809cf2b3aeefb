/*
 * Passes a finished atmosphere record on to the renderer's frame input. Values are copied as they
 * stand, apart from the sky fill, so whatever `apply_overrides` changed in the record, such as the
 * under-water fog, shows in the frame.
 */
#include "ov_app/present/air/air_light.hpp"

namespace ov_app::air {

void air_light(ov_render::FrameInput& input, const Air& air) {
  const ov_render::sky::AirTail& t = air.tail;
  // Saved first, because the assignment below overwrites the whole array, including this last row.
  const ov_render::Vec4 trail = input.atmosphere.back();  // the trail window is the trails' own
  input.atmosphere = air.sky;
  input.atmosphere.back() = trail;
  ov_render::FrameLight& light = input.light;
  light.sun_dir = t.sun_dir;
  light.sun_color = t.sun_colour;
  light.sky_fill = {t.ambient_colour[0] * t.ambient_strength, t.ambient_colour[1] * t.ambient_strength,
                    t.ambient_colour[2] * t.ambient_strength};
  light.ground_fill = t.ground_fill;
  light.fog_color = t.fog_colour;
  light.fog_density = t.fog_density;
  light.shade = t.shade;
  light.light = t.light;
  light.rim_tint = t.rim_tint;
  light.through_tint = t.through_tint;
  light.bounce_tint = t.bounce_tint;
  light.foliage = t.foliage;
  light.foliage_to = t.foliage_to;
  light.floor_green = t.floor_green;
  light.sun_shadow_strength = t.sun_shadow_strength;
  light.penumbra_scale = t.penumbra_scale;
  light.cloud_shadow_strength = t.cloud_shadow_strength;
  light.sun_ray_color = t.sun_ray_colour;
}

}  // namespace ov_app::air
