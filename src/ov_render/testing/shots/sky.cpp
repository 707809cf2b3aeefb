/*
 * Builds one fixed dusk input and draws it with the sky pass. The width and height change only the
 * camera, so the light and atmosphere values are the same at each picture size. The atmosphere is
 * filled row by row, each row addressed by the offset of its field in `View`, and the draw then
 * writes the frame's data, records the pass, submits it and waits.
 */
#include "ov_render/testing/shots/sky.hpp"

#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/passes/sky/sky_pass.hpp"

#include <cmath>
#include <cstddef>

namespace ov_render::shots {
namespace {

// The rows of `in.atmosphere` follow `View` from `sky_horizon` on, one Vec4 each: a field 32 bytes
// past `sky_horizon` is row 2. A field before `sky_horizon` must not be passed, since the unsigned
// difference would wrap to a huge index.
void dusk_row(FrameInput& in, std::size_t offset, const Vec4& v) {
  in.atmosphere[(offset - offsetof(View, sky_horizon)) / sizeof(Vec4)] = v;
}

}  // namespace

FrameInput dusk_sky_input(std::uint32_t width, std::uint32_t height) {
  FrameInput in;
  const Vec3 eye{0.0f, 40.0f, 0.0f};
  in.camera.view_proj = look_at_perspective(eye, {-1.0f, 40.32f, -0.25f}, 1.1f,
                                            static_cast<float>(width) / static_cast<float>(height));
  in.camera.eye = eye;
  in.camera.width = width;
  in.camera.height = height;
  in.camera.clock = 40.0f;
  // Normalises (-1, 0.06, -0.2), about 3.4 degrees above the horizon. The sky and cloud rows below
  // reuse `sun`, so disc, glow and cloud light agree on one direction.
  const float len = std::sqrt(1.0f + 0.06f * 0.06f + 0.2f * 0.2f);
  const Vec3 sun{-1.0f / len, 0.06f / len, -0.2f / len};
  in.light.sun_dir = sun;
  in.light.sun_color = {2.4f, 1.3f, 0.6f};
  in.light.fog_color = {0.55f, 0.45f, 0.42f};
  in.light.fog_density = 0.00002f;
  dusk_row(in, offsetof(View, sky_horizon), {0.62f, 0.38f, 0.26f, 1.0f});
  dusk_row(in, offsetof(View, sky_zenith), {0.1f, 0.16f, 0.36f, 0.0f});
  dusk_row(in, offsetof(View, sky_twilight), {0.3f, 0.12f, 0.06f, 0.3f});
  dusk_row(in, offsetof(View, sky_shape), {sun[0], sun[2], 0.15f, 0.45f});
  dusk_row(in, offsetof(View, sky_sun), {sun[0], sun[1], sun[2], 0.8f});
  dusk_row(in, offsetof(View, sunward), {1.0f, 0.6f, 0.3f, 6.0f});
  dusk_row(in, offsetof(View, haze), {0.3f, 0.00002f, 800.0f, 0.0f});
  dusk_row(in, offsetof(View, haze_lie), {1.0f, 0.0f, 0.0f, 0.4f});
  dusk_row(in, offsetof(View, valley_look), {0.0f, 1.0f, 0.0f, 0.0f});
  dusk_row(in, offsetof(View, sky_glow), {0.06f, 0.03f, 0.1f, 0.7f});
  // The first two values are cosines of angles in radians, so the smaller angle gives the larger
  // number.
  dusk_row(in, offsetof(View, sky_disc), {std::cos(0.006f), std::cos(0.012f), 12.0f, 0.4f});
  dusk_row(in, offsetof(View, cloud_form), {0.5f, 0.2f, 0.6f, 0.0f});
  dusk_row(in, offsetof(View, cloud_slab), {1500.0f, 1400.0f, 0.0f, 1.0f});
  dusk_row(in, offsetof(View, cloud_drift), {5200.0f, -3100.0f, 400.0f, 150.0f});
  dusk_row(in, offsetof(View, cloud_life), {1200.0f, 11.0f, 5.0f, 0.0f});
  dusk_row(in, offsetof(View, cloud_light), {1.1f, 0.62f, 0.3f, 0.002f});
  dusk_row(in, offsetof(View, cloud_light_dir), {sun[0], sun[1], sun[2], 0.15f});
  dusk_row(in, offsetof(View, cloud_amb_top), {0.24f, 0.2f, 0.3f, 0.6f});
  dusk_row(in, offsetof(View, cloud_amb_base), {0.2f, 0.17f, 0.24f, 0.0f});
  dusk_row(in, offsetof(View, cloud_weather), {0.6f, 0.3f, 0.8f, 0.6f});
  dusk_row(in, offsetof(View, storm), {-16000.0f, 9000.0f, 2600.0f, 0.9f});
  dusk_row(in, offsetof(View, storm_dir), {0.8f, -0.6f, 5000.0f, 0.0f});
  dusk_row(in, offsetof(View, storm_h), {1200.0f, 11000.0f, 0.4f, 0.37f});
  dusk_row(in, offsetof(View, storm_dark), {0.12f, 0.11f, 0.14f, 0.0f});
  return in;
}

void draw_sky_scene(Renderer& renderer) {
  const auto [w, h] = renderer.render_size;
  const FrameInput in = dusk_sky_input(w, h);
  // Both writes must come before the submit, so that the recorded pass reads this scene's values.
  write_frame_views(renderer, in, nullptr);
  sky::write_sky(renderer.sky, renderer.queue, in);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("sky scene");
  sky::record_sky(scene_context(renderer), renderer.sky, encoder, {.clear = true});
  renderer.queue.submit({encoder.finish()});
  renderer.device.poll(ov_gpu::PollType::Wait);
}

}  // namespace ov_render::shots
