// This file defines the sky computation: `SkyInput`, what the air system gathers about the place, the
// weather and the time; `Air`, the atmosphere record of one frame (the 51 rows of the view's atmosphere
// block, `sky_horizon` to `trail`, and the `AirTail` of light and weather values the frame sync and the
// presenters read); and `compute`, the pure function from one to the other.
//
//   sky::SkyInput in = sky::default_input();
//   in.time_of_day = 0.73f;                 // the moon at its highest
//   const sky::Air air = sky::compute(in);  // the same bytes for the same input, on every machine
//
// Everything random is a hash of the world seed, a time slot and a salt; everything that varies slowly is
// eased by the caller. Trigonometry and exponentials go through `ov_base`'s deterministic maths.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_world/region_tables.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ov_render::sky {

struct SkyInput {
  ov_world::regions::RegionLook look;  // after grove and cave blending
  float canopy = 0.0f;                 // eased tree-cover weight
  std::array<float, 4> region_tint{1.0f, 0.0f, 1.0f, 0.0f};
  std::array<float, 3> region_shape{0.0f, 1.0f, 1.2f};
  float cast_weight = 0.0f;
  std::array<float, 3> cast{};
  double origin_x = 0.0, origin_z = 0.0;
  std::array<double, 2> drift{};  // metres the cloud layer drifted at the clock time
  double view_x = 0.0, view_y = 0.0, view_z = 0.0;
  std::array<float, 2> drift_dir{1.0f, 0.0f};
  float time_of_day = 0.3f;
  std::array<float, 5> weather{};  // cloud, rain, storm, fog, wet
  float view_height = 0.0f;
  float ground_below = 0.0f;  // the ground or water surface below the view, at most `view_height`
  float origin_height = 0.0f;
  float clock = 0.0f;
  float region_height = 1300.0f;
  float snow_height = 1150.0f;
  std::uint32_t seed = 0;
  float flashing = 1.0f;
};

// The input of the start-up `Air`: the default look, still drift, noon-ish 0.3, calm weather.
SkyInput default_input();

// The atmosphere rows, in the order of the view constants.
using SkyState = AtmosphereBlock;

// The row of a view constant in `SkyState`, e.g. `row(offsetof(View, haze))`.
constexpr std::size_t row(std::size_t view_offset) { return (view_offset - offsetof(View, sky_horizon)) / sizeof(Vec4); }

// The values of the frame beside the atmosphere rows. Directions are unit vectors towards the body.
struct AirTail {
  // The key light: the sun's while it is above the horizon, the moon's otherwise.
  std::array<float, 3> sun_dir{0.0f, 1.0f, 0.0f};
  std::array<float, 3> sun_colour{};   // key colour × key strength
  std::array<float, 3> key_colour{};
  float key_strength = 0.0f;           // after clouds and rain
  float key_base = 0.0f;               // before clouds
  std::array<float, 3> ambient_colour{};
  float ambient_strength = 0.0f;
  std::array<float, 3> ground_fill{};  // the fill seen by downward normals
  std::array<float, 3> fog_colour{};
  float fog_density = 0.0f;
  std::array<float, 4> under_water_fog{0.003347f, 0.017642f, 0.029557f, 0.16f};
  std::array<float, 4> under_water_tint{10.0f / 255.0f, 50.0f / 255.0f, 70.0f / 255.0f, 0.35f};
  float cloud_shadow_strength = 0.0f;
  std::array<float, 3> sun_ray_colour{};
  float exposure = 1.0f;
  float land_shadow_strength = 0.0f;
  float land_bounce = 0.0f;
  float land_haze = 0.0f;
  std::array<float, 3> sun{};   // the sun's direction
  std::array<float, 3> moon{};  // the moon's direction
  std::array<float, 3> axis{0.6332378f, 0.0f, -0.7739573f};
  float time_of_day = 0.0f;  // 0..1
  float day = 0.0f;
  float sun_height = 0.0f;
  float moon_height = 0.0f;
  std::array<float, 4> sun_rays{};
  std::array<float, 3> sky_tint{};  // the sky colour that tints the water at low sun
  float water_mirror = 0.0f;        // look value 67
  float rain = 0.0f;                // the played rain
  float snow_band = 0.0f;           // 0 below the snow band, 1 above it
  std::uint32_t look_switch = 0;    // 1 when look value 75 is at least 0.5
  // Nine values that stay 0 unless `look_switch` is on: the two mist amounts the mist spots take, then the
  // morning factor and the look values 72 to 77 they scale.
  std::array<float, 9> switched_group{};
  float region_level = 0.0f;  // 0..1.6
  // Look values 9–11, 28–31 and 38–45, unchanged.
  std::array<float, 15> look_kept{};
  // The lighting block the lit passes read, in the order of the view's fields of the same names:
  // `shade` the tint of the sky in shade (w: the sky light that reaches a wrapped face in shadow), `light`
  // the wrap, rim strength, rim exponent and strength of the light through leaves and blades, `rim_tint`
  // the rim's colour (w: the ground bounce's strength), `through_tint` the light through leaves and blades,
  // `bounce_tint` the ground's bounce, `foliage` the leaves' tint (w: how much of their own colour they
  // keep), `foliage_to` the colour leaves lean to (w: how far), `floor_green` the green ground's tint.
  std::array<float, 4> shade{};
  std::array<float, 4> light{};
  std::array<float, 4> rim_tint{};
  std::array<float, 4> through_tint{};
  std::array<float, 4> bounce_tint{};
  std::array<float, 4> foliage{};
  std::array<float, 4> foliage_to{};
  std::array<float, 4> floor_green{};
  float sun_shadow_strength = 0.0f;  // 0..1: how far the key light's cast shadows darken
  float penumbra_scale = 0.0f;       // the shadows' softening per metre from their caster
  friend bool operator==(const AirTail&, const AirTail&) = default;
};

struct Air {
  std::optional<double> under_water;  // the water surface height while the view is below it
  SkyState sky{};
  AirTail tail;
  friend bool operator==(const Air&, const Air&) = default;
};

// The atmosphere of one frame. Never sets `under_water`.
Air compute(const SkyInput& input);

// The parts of the computation the tests pin: the day factor, the sun's and the moon's directions, the
// near lightning flash (value and the strike's offset, distance) and the slow weather noise.
float day_factor(float time_of_day);
std::array<float, 3> sun_direction(float time_of_day);
std::array<float, 3> moon_direction(float time_of_day);
// The envelope of a near strike `age` seconds old at `distance` metres.
float near_flash_envelope(double age, double distance);

}  // namespace ov_render::sky
