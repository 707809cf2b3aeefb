#include "ov_app/testing/sample_world_sky.hpp"

#include "ov_app/present/air/air_light.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_app/testing/sample_sky.hpp"
#include "ov_app/testing/town_scene.hpp"
#include "ov_render/frame/details/frame.hpp"

#include <fmt/format.h>

namespace ov_app::testing {

std::string sample_world_scene(float time_of_day) { return fmt::format("world-{:.2f}", time_of_day); }

ov_render::FrameInput draw_sample_world(ov_render::Renderer& renderer, float time_of_day) {
  // The sun rises at 0.98 and sets at 0.48: the lamps burn from just before sunset until sunrise.
  const TownHour hour = time_of_day < 0.47f ? TownHour::Day : TownHour::Dusk;
  draw_sample_town(renderer, hour);
  ov_render::FrameInput input = town_input(renderer, hour);
  air::air_light(input, sample_air(time_of_day));
  ov_render::frame(renderer, input);
  ov_render::frame(renderer, input);
  renderer.device.poll(ov_gpu::PollType::Wait);
  return input;
}

}  // namespace ov_app::testing
