/*
 * Turns the play world's camera and light into the values one frame is drawn with. `fill_view`
 * drives the rest: it settles the picture's size first, since the camera's aspect and the angle
 * per pixel depend on it, then takes the camera through the memo, writes the light and ends with
 * the exposure. The memo is a resource of the play world, which is how a resting camera carries
 * over from frame to frame.
 */
#include "ov_app/game/sync_view.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/time.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/lights.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/air_light.hpp"
#include "ov_app/present/ground/terrain_light.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_base/mat4.hpp"
#include "ov_base/numeric.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ov_app::game {
namespace {

using ov_render::Vec3;

// A side of 3 at scale 0.5 gives 1.5, which rounds to 2. A zero side comes out as 1 on both paths,
// so callers may divide by the result.
std::uint32_t scaled_side(std::uint32_t side, float scale) {
  if (scale == 1.0f) return std::max(side, 1u);
  const double scaled = ov_base::round_half_away(static_cast<double>(side) * static_cast<double>(scale));
  return std::max(ov_base::saturating_cast<std::uint32_t>(scaled), 1u);
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Gives a zero vector back as it is instead of dividing by zero; the negated test catches a NaN
// length too.
Vec3 unit(const Vec3& a) {
  const float length = std::sqrt(dot(a, a));
  if (!(length > 0.0f)) return a;
  return {a[0] / length, a[1] / length, a[2] / length};
}

// A unit quaternion (x, y, z, w) and its product and rotation of a vector.
using Quat = std::array<float, 4>;
// `axis` must have unit length, or the result is no unit quaternion and `rotate` would distort the
// vector.
Quat about(const Vec3& axis, float angle) {
  const float s = std::sin(0.5f * angle);
  return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(0.5f * angle)};
}
// Rotating by the product equals rotating by `b` first and then by `a`.
Quat times(const Quat& a, const Quat& b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}
// Works out v + 2w(u × v) + 2u × (u × v), with u the first three parts of `q` and w the last; this
// is a pure rotation only for a unit `q`.
Vec3 rotate(const Quat& q, const Vec3& v) {
  const Vec3 u{q[0], q[1], q[2]};
  const Vec3 t = cross(u, v);
  const Vec3 t2{2.0f * t[0], 2.0f * t[1], 2.0f * t[2]};
  const Vec3 c = cross(u, t2);
  return {v[0] + q[3] * t2[0] + c[0], v[1] + q[3] * t2[1] + c[1], v[2] + q[3] * t2[2] + c[2]};
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> render_size(std::pair<std::uint32_t, std::uint32_t> target,
                                                    float render_scale, float second_scale) {
  return {std::min(scaled_side(target.first, render_scale), scaled_side(target.first, second_scale)),
          std::min(scaled_side(target.second, render_scale), scaled_side(target.second, second_scale))};
}

CameraView camera_view(const ov_world::WorldPos& pos, const ov_world::view::ViewPose& pose,
                       const std::array<double, 3>& origin, float aspect) {
  CameraView out;
  const float cp = std::cos(pose.pitch);
  const Vec3 forward = unit({-std::sin(pose.yaw) * cp, std::sin(pose.pitch), -std::cos(pose.yaw) * cp});
  // Roll stands last in the product, so it is applied first, about the camera's own z axis before
  // pitch and yaw tilt it. That axis is the line of sight, so roll turns the picture without
  // moving where it looks.
  const Quat q = times(times(about({0, 1, 0}, pose.yaw), about({1, 0, 0}, pose.pitch)), about({0, 0, 1}, pose.roll));
  // Crossing with the turned up vector rather than the world's +y keeps `right` defined when
  // looking straight up or down, where +y and `forward` are parallel.
  const Vec3 right = unit(cross(forward, rotate(q, {0.0f, 1.0f, 0.0f})));
  const Vec3 up = cross(right, forward);
  // Subtracts in double and narrows afterwards, because floats far from the world's zero would
  // lose small movements.
  const Vec3 eye{static_cast<float>(pos.x - origin[0]), static_cast<float>(pos.y - origin[1]),
                 static_cast<float>(pos.z - origin[2])};
  // Stored column by column: right, up and −forward form the rows, and the last column moves the
  // eye to zero.
  const ov_render::Mat4 view = {right[0], up[0], -forward[0], 0,           right[1],       up[1],
                                -forward[1], 0,   right[2],    up[2],       -forward[2],    0,
                                -dot(right, eye), -dot(up, eye), dot(forward, eye), 1};
  const float f = 1.0f / std::tan(0.5f * pose.fov);
  const float a = aspect > 0.0f ? aspect : 1.0f;
  // Clip z is the constant near distance and clip w the distance ahead, so depth is their
  // quotient: 1 at 0.1 m, 0.01 at 10 m, falling towards 0.
  out.projection = {f / a, 0, 0, 0, 0, f, 0, 0, 0, 0, 0, -1, 0, 0, kNearPlane, 0};
  out.view_proj = ov_base::mat4_multiply(out.projection, view);
  out.eye = eye;
  out.forward = forward;
  out.up = up;
  return out;
}

namespace {

// Under == a NaN would never match itself; here one with unchanged bits does. `T` must be 4 or 8
// bytes wide, since bit_cast needs equal sizes.
template <class T>
bool same_bits(T a, T b) {
  return std::bit_cast<std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>>(a) ==
         std::bit_cast<std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>>(b);
}

}  // namespace

const CameraView& remembered_camera_view(CameraMemo& memo, const ov_world::WorldPos& pos,
                                         const ov_world::view::ViewPose& pose, const std::array<double, 3>& origin,
                                         float aspect) {
  // Every value `camera_view` reads has to be compared here; one left out would keep the old
  // camera when it alone changes.
  const bool same = memo.view && same_bits(memo.pos.x, pos.x) && same_bits(memo.pos.y, pos.y) &&
                    same_bits(memo.pos.z, pos.z) && same_bits(memo.pose.yaw, pose.yaw) &&
                    same_bits(memo.pose.pitch, pose.pitch) && same_bits(memo.pose.fov, pose.fov) &&
                    same_bits(memo.pose.roll, pose.roll) && same_bits(memo.origin[0], origin[0]) &&
                    same_bits(memo.origin[1], origin[1]) && same_bits(memo.origin[2], origin[2]) &&
                    same_bits(memo.aspect, aspect);
  if (!same) {
    memo.pos = pos;
    memo.pose = pose;
    memo.origin = origin;
    memo.aspect = aspect;
    memo.view = camera_view(pos, pose, origin, aspect);
  }
  // Refers into `memo`, so a later call that makes the camera anew changes what this reference
  // shows.
  return *memo.view;
}

// An absent factor leaves the exposure alone, whereas a factor of 0 would make it 0.
float view_exposure(double brightness, float air_exposure, std::optional<float> interiors_factor, bool menus_only) {
  float exposure = static_cast<float>(brightness) * air_exposure;
  if (interiors_factor) exposure *= *interiors_factor;
  if (menus_only) exposure *= kMenuExposure;
  return exposure;
}

bool software_adapter(const ov_render::Renderer& renderer) { return ov_render::view_hand_over(renderer).software; }

// The shadow strength sits in the light, apart from the atmosphere rows, so it has to be cleared
// separately.
void without_clouds(ov_render::FrameInput& input) {
  input.atmosphere[ov_render::kCloudFormRow][0] = 2.0f;
  input.atmosphere[ov_render::kCloudSlabRow][3] = 0.0f;
  input.light.cloud_shadow_strength = 0.0f;
}

void land_light(ov_render::FrameInput& input, const terrain_light::LandLightBlock& block) {
  ov_render::FrameLight& light = input.light;
  light.land_corner_x = block.origin_x;
  light.land_corner_z = block.origin_z;
  light.land_cell_size = block.cell;
  light.land_strength = block.strength;
  light.land_cells_x = block.nx;
  light.land_cells_z = block.nz;
  light.land_softness = block.softness;
  light.land_bias = block.bias;
  // The block's fill is a flat run of twelve values, three per entry: entry 2 takes values 6, 7
  // and 8.
  for (std::size_t i = 0; i < 4; ++i) light.land_fill[i] = {block.fill[3 * i], block.fill[3 * i + 1], block.fill[3 * i + 2]};
}

void fill_view(GameState& game, const ov_render::ViewHandOver& handed, SyncInput& input) {
  ov_ecs::World& world = game.play_world;
  const auto [w, h] = render_size(handed.display, handed.render_scale, handed.dynamic_scale);
  const std::array<double, 3> origin = resource_render_origin(world).origin;
  const CameraPose camera = camera_pose(game);
  const CameraView& view = remembered_camera_view(world.init_resource<CameraMemo>(), camera.pos, camera.pose, origin,
                                                  static_cast<float>(w) / static_cast<float>(h));

  ov_render::FrameInput& frame = input.frame;
  frame.camera.view_proj = view.view_proj;
  frame.camera.projection = view.projection;
  frame.camera.eye = view.eye;
  frame.camera.origin = origin;
  frame.camera.width = w;
  frame.camera.height = h;
  frame.camera.clock = static_cast<float>(world.resource<Clock>().seconds);
  // Every play world holds its atmosphere from its build on (the start-up air until the air system runs).
  const air::Air& air = world.resource<air::Air>();
  air::air_light(frame, air);
  if (const auto* land = world.get_resource<terrain_light::LandLight>()) land_light(frame, land->block);
  // Comes after `air_light`, so that nothing written there can replace the cloud values set here.
  if (handed.software) without_clouds(frame);
  // The lamps near the focus and the window light, as the lamp selection left them this frame.
  if (const auto* set = world.get_resource<lights::LightSet>()) hand_light_block(set->block, frame.light);

  const bool menus_only = world.resource<ov_world::MenusOnly>().value;
  std::optional<float> interiors;
  if (const auto* found = world.get_resource<interiors::Interiors>()) interiors = found->light_gain;
  input.exposure = view_exposure(game.settings.brightness, air.tail.exposure, interiors, menus_only);
  frame.post.look.exposure = input.exposure;
  // A field of view of 1 radian over 1080 rows gives about 0.00093 radians per pixel.
  input.angle_per_pixel = camera.pose.fov / static_cast<float>(h);
}

}  // namespace ov_app::game
