#include "ov_render/testing/shots/snow.hpp"

#include "ov_render/testing/shots/terrain.hpp"

#include <cmath>

namespace ov_render::shots {
namespace {

// The eye, render space: a walker's height over the field, looking down the trails.
constexpr Vec3 kSnowEye{0.6f, 1.9f, 7.5f};

TrailStamp snow_stamp(double x, double z, float along, float across, float dx, float dz, float depth) {
  const double wx = x + kSnowOrigin[0], wz = z + kSnowOrigin[2];
  return {wx, wz, along, across, {dx, dz}, depth};
}

}  // namespace

std::vector<TrailStamp> snow_trail_stamps() {
  std::vector<TrailStamp> stamps;
  // A walker heading away from the eye, a boot print every 0.7 m, left and right of its line.
  for (int i = 0; i < 18; ++i) {
    const double side = i % 2 == 0 ? -0.13 : 0.13;
    stamps.push_back(snow_stamp(-0.9 + side, 6.0 - 0.7 * i, 0.15f, 0.065f, 0.0f, -1.0f, 0.85f));
  }
  // A horse crossing at a slant: pairs of round hoof prints.
  const float len = std::sqrt(1.0f + 0.35f * 0.35f);
  const float dx = 1.0f / len, dz = -0.35f / len;
  for (int i = 0; i < 10; ++i) {
    const double t = -5.0 + 1.1 * i;
    const double x = t * dx, z = -1.5 + t * dz;
    for (const double off : {-0.22, 0.22}) {
      stamps.push_back(snow_stamp(x - off * dz, z + off * dx + 0.35 * (i % 2), 0.09f, 0.085f, dx, dz, 0.7f));
    }
  }
  // A cart's two ruts running off to the right, stamped every 0.3 m.
  for (int i = 0; i < 40; ++i) {
    const double z = 6.5 - 0.3 * i;
    for (const double x : {1.6, 2.9}) stamps.push_back(snow_stamp(x + 0.02 * i, z, 0.24f, 0.07f, 0.0f, -1.0f, 0.6f));
  }
  return stamps;
}

FrameInput snow_input(std::uint32_t width, std::uint32_t height) {
  FrameInput in = ground_input(width, height, kSnowEye, {0.4f, 0.0f, -1.5f}, {-0.5f, 0.45f, -0.4f});
  in.camera.origin = kSnowOrigin;
  return in;
}

View draw_snow_scene(Renderer& renderer, bool trails) {
  if (!renderer.world.ready() || renderer.world.passes().terrain.chunks.empty()) {
    // Snow lying on flat ground: a tint of 3.6 in green with no bare share left marks the ground snow.
    const GroundField field = [](float, float) {
      GroundSample s = plain_grass();
      s.attributes[14] = 1.0f;
      s.attributes[15] = 3.6f;
      s.attributes[16] = 1.0f;
      s.attributes[18] = 1.0f;
      return s;
    };
    add_ground(renderer, -64.0f, -64.0f, 2, 2, field);
  }
  const auto [w, h] = renderer.render_size;
  const FrameInput in = snow_input(w, h);
  TrailWindow& window = renderer.trail_window;
  const double focus_x = kSnowEye[0] + in.camera.origin[0], focus_z = kSnowEye[2] + in.camera.origin[2];
  window.follow(focus_x, focus_z, 0.0f, trails);
  if (trails) {
    for (const TrailStamp& s : snow_trail_stamps()) window.stamp(s);
  }
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("snow trails shot");
  record_trails(renderer.trails, window, renderer.queue, encoder, nullptr);
  renderer.queue.submit({encoder.finish()});
  renderer.view_state.trail = view_trail(window, in.camera.origin);
  return draw_ground(renderer, in);
}

}  // namespace ov_render::shots
