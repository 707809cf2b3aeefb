#include "ov_render/frame/weather_hand_over.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

std::optional<weather::HandOver> weather_hand_over(Renderer& renderer) {
  if (!renderer.world.ready()) return std::nullopt;
  world::WorldPasses& passes = renderer.world.passes();
  return weather::HandOver(renderer.uploads, passes.weather, passes.cave_haze);
}

TrailWindow& trails_hand_over(Renderer& renderer) { return renderer.trail_window; }

}  // namespace ov_render
