// This file defines the C++ twins of the prelude's functions (`shader.hpp`'s view, indoor and lighting
// texts): the same formulas in the same order, in single precision, reading the same `View` and `Indoors`
// records. GPU tests run the GLSL on lavapipe and compare with these. Where the GLSL reads a texture, the
// twin takes what the texture holds: the ambient-occlusion visibility, the cloud mask's value, the land's
// height grid.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/testing/glsl.hpp"

#include <vector>

namespace ov_render::testing::twin {

using glsl::vec2;
using glsl::vec3;
using glsl::vec4;

inline constexpr float kInvPi = 0.31830988f;

float ov_luma(vec3 c);
float ov_rise(float e0, float e1, float x);
vec3 srgb_to_linear(vec3 c);
vec3 ov_sunward_glow(const View& v, vec3 d);
vec3 ov_twilight(const View& v, vec3 d);
vec3 ov_sunward_haze(const View& v, vec3 d);
vec3 ov_sunward_mist(const View& v, vec3 d);
vec3 ov_sky_gradient(const View& v, vec3 dir);
vec3 ov_haze_cool(float d);
float ov_haze_factor(const View& v, vec3 p, float d);
vec3 ov_haze_color(const View& v, vec3 dir, float d);
float ov_valley_hash(vec2 p);
float ov_valley_noise(vec2 p);
vec4 ov_valley_mist(const View& v, vec3 p, float d, vec3 haze_colour, vec3 dir);
vec4 ov_ground_mist(const View& v, vec3 p, float d, vec3 dir);
float ov_storm_over(const View& v, vec2 xz);
vec4 ov_cloud_veil(const View& v, vec3 p, float d, vec3 dir);
vec4 ov_air_terms(const View& v, vec3 p);
vec3 ov_air_apply(vec3 c, vec4 t);
vec3 world_air(const View& v, vec3 c, vec3 p);
// The motion towards last frame's position, in texture-coordinate units (0 behind either eye or past the limit).
vec2 ov_motion(const View& v, vec3 now, vec3 before);
float ov_sheltered(const View& v, vec3 p);
float ov_snow_falls(const View& v, float y);
float ov_snow_lying(const View& v, float y);
float ov_wet(const View& v, vec3 p);
float ov_snow_cover(const View& v, vec3 p, vec3 n);
vec3 terrain_fill(const View& v, vec3 n);

// The land-shadow grid as the texture holds it: channel 0 and 1 per texel, rows along z.
struct LandGrid {
  std::uint32_t width = 0, height = 0;
  std::vector<std::array<float, 2>> texels;
};
float terrain_sun_on(const View& v, const LandGrid& grid, vec3 p, int ch);

// The cloud mask's red value where `cloud_shadow` samples it; the storm part is computed.
float cloud_shadow(const View& v, float mask, vec3 p);

int indoor_slot(const Indoors& in, vec3 p);
vec3 indoor_light(const Indoors& in, vec3 p, vec3 n, int b);
vec3 indoor_shade(const Indoors& in, vec3 albedo, vec3 n, vec3 p, vec3 sun_lit, vec3 ao, int b);

// `visibility` is what `ov_visibility` reads; 1 with the "no ambient occlusion" placeholder.
vec3 ov_ao(float visibility, vec3 albedo, float strength);
float ov_wrap(const View& v, float nl);
vec3 lamp_light(const View& v, vec3 p, vec3 n);

// `reach` is `sun_reach` at p (the cloud shadow).
vec3 shade_occluded(const View& v, const Indoors& in, vec3 albedo, vec3 n, vec3 p, float shadow, float open, vec3 ao,
                    float green_keep, float reach);
vec3 shade_solid(const View& v, const Indoors& in, vec3 albedo, vec3 n, vec3 p, float shadow, float visibility,
                 float reach);

}  // namespace ov_render::testing::twin
