// This file defines `FrameInput`, the record the frame sync fills every frame and hands to `frame` by
// reference; the renderer only reads it. Its groups are those the view uniforms, the shadow plan and the
// mirror read: camera, light, atmosphere and flags; and the post chain's look and haze.
#pragma once

#include "ov_render/face/renderer/post_look.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>

namespace ov_render {

using DVec3 = std::array<double, 3>;

// The camera: matrices in render space (metres from the render origin, y up), column-major.
struct FrameCamera {
  Mat4 view_proj{};   // unjittered; the main view adds the temporal jitter
  Mat4 projection{};  // the projection alone (the upscalers read it)
  Vec3 eye{};         // render space
  DVec3 origin{};     // the render origin in world coordinates
  std::uint32_t width = 1;   // render-target size in pixels
  std::uint32_t height = 1;
  float clock = 0.0f;  // animation clock in seconds
};

// The sun's and the land's light, the lighting block and the lamps.
struct FrameLight {
  Vec3 sun_dir{0.0f, 1.0f, 0.0f};  // unit, towards the sun
  Vec3 sun_color{};
  Vec3 sky_fill{};     // `ambient`: fill seen by upward normals
  Vec3 ground_fill{};  // `ground_light`: fill seen by downward normals
  Vec3 fog_color{};
  float fog_density = 0.0f;  // per metre
  // The lighting block, copied into the `View` fields of the same names in this order.
  Vec4 shade{}, light{}, rim_tint{}, through_tint{}, bounce_tint{}, foliage{}, foliage_to{}, floor_green{};
  float sun_shadow_strength = 1.0f;  // `shadow.x` while a cascade plan exists
  float penumbra_scale = 1.0f;       // `shadow.y`
  float cloud_shadow_strength = 0.0f;  // `reach.x` while clouds are on
  // The land-shadow height grid: world corner, metres a cell, strength (0 off), cells, softness and bias.
  double land_corner_x = 0.0, land_corner_z = 0.0;
  float land_cell_size = 1.0f;
  float land_strength = 0.0f;
  std::uint32_t land_cells_x = 0, land_cells_z = 0;
  float land_softness = 0.0f;
  float land_bias = 0.0f;
  // Land fill: constant and the factors of the normal's x, y and z (rgb each).
  std::array<Vec3, 4> land_fill{};
  std::array<Vec4, 8> lamps{};        // xyz render space, w reach in metres
  std::array<Vec4, 8> lamp_colors{};  // a lamp whose r + g + b is not positive is off
  Vec4 windows{};
  std::array<float, 2> windows2{};
  Vec3 sun_ray_color{};  // the light shafts' tint; none drawn while every channel is at most 0.0001
};

// The atmosphere block: 51 rows in the order of the `View` fields `sky_horizon` through `trail`.
inline constexpr std::size_t kAtmosphereRows = 51;
using AtmosphereBlock = std::array<Vec4, kAtmosphereRows>;
static_assert(offsetof(View, trail) - offsetof(View, sky_horizon) == (kAtmosphereRows - 1) * sizeof(Vec4));
// Rows of the atmosphere block the renderer core reads itself.
inline constexpr std::size_t kCloudFormRow = (offsetof(View, cloud_form) - offsetof(View, sky_horizon)) / 16;
inline constexpr std::size_t kCloudSlabRow = (offsetof(View, cloud_slab) - offsetof(View, sky_horizon)) / 16;

struct FrameFlags {
  std::uint32_t sky_hidden = 0;  // non-zero: no sky, shafts, mist, rain, cave haze or mirror this frame
};

// The post chain's values: the look (grade, exposure, bloom) and the haze with the veil, which the grade
// applies only while the sky is hidden. The haze's inverse view-projection is the main view's, filled by the
// renderer.
struct FramePost {
  post::Look look;
  post::Haze haze;
};

struct FrameInput {
  FrameCamera camera;
  FrameLight light;
  AtmosphereBlock atmosphere{};
  FrameFlags flags;
  FramePost post;
};

}  // namespace ov_render
