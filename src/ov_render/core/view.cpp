/*
 * Fills the uniform block for a frame in layers. frame_uniforms writes every default from the
 * frame input, main_view overwrites some of them with values kept in the ViewsRecord and adds
 * jitter, and caster_view copies the finished main view for a shadow cascade. main_view also
 * stores this frame's camera in the record for the next call, so it has to run once per frame. It
 * reads the frame counter but does not advance it.
 */
#include "ov_render/core/view.hpp"

#include "ov_base/mat4.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace ov_render::view {

namespace {

Vec4 row3(const Vec3& v, float w = 0.0f) { return {v[0], v[1], v[2], w}; }

}  // namespace

// Peels digits off from the lowest up, giving each a weight one base smaller than the last. Index
// 6 in base 2 has the digits 0, 1, 1 and gives 0.25 + 0.125 = 0.375. The base must be at least 2,
// as dividing by 1 never brings n to zero.
float radical_inverse(std::uint32_t index, std::uint32_t base) {
  double result = 0.0;
  double digit_value = 1.0 / base;
  for (std::uint32_t n = index; n > 0; n /= base) {
    result += static_cast<double>(n % base) * digit_value;
    digit_value /= base;
  }
  return static_cast<float>(result);
}

std::array<float, 2> jitter(std::uint32_t frame_counter, std::uint32_t phases, std::uint32_t width,
                            std::uint32_t height) {
  if (phases == 0) return {0.0f, 0.0f};
  // k runs from 1 to phases; index 0 would give 0 on both axes, an offset of half a pixel.
  const std::uint32_t k = frame_counter % phases + 1;
  const float w = static_cast<float>(std::max(width, 1u)), h = static_cast<float>(std::max(height, 1u));
  // A pixel is 2 / w clip units wide, so the centred fraction stays within half a pixel; y is
  // turned over. For k = 1 at height 1080, x is 0 and y is (1/3 - 1/2) * -2 / 1080 = 1/3240.
  return {(radical_inverse(k, 2) - 0.5f) * 2.0f / w, (radical_inverse(k, 3) - 0.5f) * -2.0f / h};
}

View frame_uniforms(const FrameInput& input, const shadow::CascadePlan* plan) {
  const FrameCamera& camera = input.camera;
  const FrameLight& light = input.light;
  View v;
  v.view_proj = camera.view_proj;
  v.eye = row3(camera.eye, 1.0f);
  v.sun_dir = row3(light.sun_dir);
  v.sun_color = row3(light.sun_color);
  v.ambient = row3(light.sky_fill);
  v.ground_light = row3(light.ground_fill);
  v.fog_color = row3(light.fog_color, light.fog_density);
  const float width = static_cast<float>(camera.width), height = static_cast<float>(camera.height);
  v.params = {camera.clock, width, height, 0.0f};
  v.shade = light.shade;
  v.light = light.light;
  v.rim_tint = light.rim_tint;
  v.through_tint = light.through_tint;
  v.bounce_tint = light.bounce_tint;
  v.foliage = light.foliage;
  v.foliage_to = light.foliage_to;
  v.floor_green = light.floor_green;
  // Without a plan the strength is 0, matching the empty cascade ranges set below. main_view
  // replaces the last value with the record's shadow size.
  v.shadow = {plan != nullptr ? light.sun_shadow_strength : 0.0f, light.penumbra_scale, 1.6f, 2048.0f};

  // The sun's slope, floored so that a sun at the horizon keeps it finite; clouds off cast no shadow.
  const Vec4& cloud_form = input.atmosphere[kCloudFormRow];
  // With a sun height of 0.05 and an x of 0.6, the shift per unit of height is 0.6 / 0.12 = 5
  // instead of 12.
  const float slope = std::max(light.sun_dir[1], 0.12f);
  v.reach = {cloud_form[0] > 1.5f ? 0.0f : light.cloud_shadow_strength, light.sun_dir[0] / slope,
             light.sun_dir[2] / slope, 0.0f};
  v.origin = {static_cast<float>(camera.origin[0]), static_cast<float>(camera.origin[1]),
              static_cast<float>(camera.origin[2]), 0.0f};

  // The cloud-shadow mask is placed in world coordinates at 16 m a texel around the point where the sun ray
  // through the eye meets the cloud base, so it moves in whole texels.
  const double cloud_base = input.atmosphere[kCloudSlabRow][0];
  // Uses the shifts in v.reach, so that row must be filled first. The sum is taken in doubles
  // because the origin can be large.
  const double px = camera.eye[0] + (cloud_base - camera.eye[1]) * v.reach[1] + camera.origin[0];
  const double pz = camera.eye[2] + (cloud_base - camera.eye[1]) * v.reach[2] + camera.origin[2];
  // 8192 is half the mask's 16384 m side, which centres it on the point. A px of 510 with the
  // origin at 0 snaps to 496 and puts the corner at -7696. The origin is subtracted before
  // narrowing to float, so the result keeps its precision far from the world's centre.
  v.cloud_mask = {static_cast<float>(std::floor(px / 16.0) * 16.0 - 8192.0 - camera.origin[0]),
                  static_cast<float>(std::floor(pz / 16.0) * 16.0 - 8192.0 - camera.origin[2]), 1.0f / 16384.0f, 0.0f};

  for (std::size_t i = 0; i < shadow::kCascades; ++i) {
    if (plan != nullptr) {
      v.cascade_mats[i] = plan->entries[i].light_matrix;
      v.cascades[i] = plan->entries[i].range;
    } else {
      v.cascade_mats[i] = Mat4{};
      v.cascades[i] = {-2.0f, -1.0f, -1.0f, 1.0f};
    }
  }
  // The atmosphere rows lie one after another from `sky_horizon` on, as the block holds them.
  std::memcpy(reinterpret_cast<std::byte*>(&v) + offsetof(View, sky_horizon), input.atmosphere.data(),
              sizeof(AtmosphereBlock));

  // The cell size is divided by here, so it must not be zero.
  v.terrain_sun = {static_cast<float>(light.land_corner_x - camera.origin[0]),
                   static_cast<float>(light.land_corner_z - camera.origin[2]), 1.0f / light.land_cell_size,
                   light.land_strength};
  v.terrain_sun2 = {static_cast<float>(light.land_cells_x), static_cast<float>(light.land_cells_z),
                    light.land_softness, light.land_bias};
  for (std::size_t i = 0; i < 4; ++i) v.terrain_fill[i] = row3(light.land_fill[i]);
  v.windows = light.windows;
  v.windows2 = {light.windows2[0], light.windows2[1], 0.0f, 0.0f};
  v.lamps = light.lamps;
  v.lamp_colors = light.lamp_colors;
  v.terrain_sun3 = {330.0f, 0.0f, 0.0f, 0.0f};
  v.wake = {0.0f, 0.0f, 1.0f, 0.0f};
  // With the previous matrix equal to the current one, a view that has no history shows no camera
  // motion.
  v.prev_view_proj = v.view_proj;
  v.inv_view_proj = ov_base::mat4_inverse(v.view_proj);
  v.motion = {0.0f, 0.0f, camera.clock, 0.0f};
  v.picture = {1.0f, 1.0f, width, height};
  return v;
}

View main_view(ViewsRecord& views, const FrameInput& input, const shadow::CascadePlan* plan) {
  const FrameCamera& camera = input.camera;
  // Has to come first, since the lines below overwrite its defaults.
  View v = frame_uniforms(input, plan);
  v.wake = views.wake;
  v.trail = views.trail;
  v.shelter_n = views.shelter[0];
  std::copy(views.shelter.begin() + 1, views.shelter.end(), v.shelter.begin());
  v.shadow[3] = static_cast<float>(views.shadow_size);
  v.reach[3] = static_cast<float>(views.shadow_taps);
  v.terrain_sun3[0] = views.land_second_reach;
  // The golden-ratio hash of the frame counter, its top 24 bits as a fraction.
  const std::uint32_t hashed = views.frame_counter * 2654435769u;
  // Dropping 8 bits leaves 24, which a float holds exactly, so the fraction never rounds up to 1.
  // Frame counter 1 gives about 0.618.
  v.params[3] = static_cast<float>(hashed >> 8) * 0x1p-24f;

  // The previous matrix re-based to this frame's origin, the difference taken in 64 bits: a point that did
  // not move maps to where it was last frame across an origin shift.
  if (views.has_previous) {
    Mat4 previous = views.previous_view_proj;
    const float d[3] = {static_cast<float>(camera.origin[0] - views.previous_origin[0]),
                        static_cast<float>(camera.origin[1] - views.previous_origin[1]),
                        static_cast<float>(camera.origin[2] - views.previous_origin[2])};
    // Multiplies the old matrix by a translation of d, which changes only its last column. If the
    // origin moves from x = 0 to 1000, a still point at 1010 is now at 10, and adding 1000 gives
    // back the position the old matrix expects.
    for (int r = 0; r < 4; ++r) previous[12 + r] += previous[r] * d[0] + previous[4 + r] * d[1] + previous[8 + r] * d[2];
    v.prev_view_proj = previous;
    v.motion[2] = views.previous_clock;
  }
  // Measured in world coordinates, so a shift of the origin alone does not count as movement.
  double moved = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double now = static_cast<double>(camera.eye[k]) + camera.origin[k];
    const double before = static_cast<double>(views.previous_eye[k]) + views.previous_origin[k];
    moved += (now - before) * (now - before);
  }
  // Reads has_previous before the next line sets it, so the first frame is always a cut.
  views.camera_cut = !views.has_previous || std::sqrt(moved) > 8.0;
  views.has_previous = true;
  // Stores the camera's own matrix, not v.view_proj, so jitter never enters the history. These
  // writes must follow the re-basing and the distance above, which need the old values.
  views.previous_view_proj = camera.view_proj;
  views.previous_origin = camera.origin;
  views.previous_eye = camera.eye;
  views.previous_clock = camera.clock;

  v.motion[3] = views.mip_bias;
  if (views.display_width != 0 && views.display_height != 0) {
    const float dw = static_cast<float>(views.display_width), dh = static_cast<float>(views.display_height);
    // A 1280 × 720 render shown at 2560 × 1440 gives 0.5, 0.5, 2560, 1440.
    v.picture = {static_cast<float>(camera.width) / dw, static_cast<float>(camera.height) / dh, dw, dh};
  }
  if (views.jitter_phases > 0) {
    const auto j = jitter(views.frame_counter, views.jitter_phases, camera.width, camera.height);
    // translation(j) · camera: each column's x and y gain its w times the jitter.
    for (int c = 0; c < 4; ++c) {
      // Adding w times the jitter becomes a constant offset once x and y are divided by w, so
      // points at every depth shift equally.
      v.view_proj[c * 4 + 0] += v.view_proj[c * 4 + 3] * j[0];
      v.view_proj[c * 4 + 1] += v.view_proj[c * 4 + 3] * j[1];
    }
    // The inverse from frame_uniforms belongs to the unjittered matrix and has to be taken again.
    v.inv_view_proj = ov_base::mat4_inverse(v.view_proj);
    v.motion[0] = j[0];
    v.motion[1] = j[1];
  }
  views.inverse = v.inv_view_proj;
  return v;
}

// Only the matrix and the mip bias change; the eye, the inverse and the previous matrix remain the
// main view's.
View caster_view(const View& main, const shadow::PlanEntry& entry) {
  View v = main;
  v.view_proj = entry.light_matrix;
  v.motion[3] = 0.0f;
  return v;
}

}  // namespace ov_render::view
