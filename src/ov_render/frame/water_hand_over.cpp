#include "ov_render/frame/water_hand_over.hpp"

#include "ov_render/frame/details/renderer.hpp"

namespace ov_render {

std::optional<water::HandOver> water_hand_over(Renderer& renderer) {
  if (!renderer.world.ready()) return std::nullopt;
  world::WorldPasses& passes = renderer.world.passes();
  return water::HandOver{renderer.uploads, passes.water, passes.falls, passes.hull_mask};
}

std::optional<pools::HandOver> pools_hand_over(Renderer& renderer) {
  if (!renderer.world.ready()) return std::nullopt;
  return pools::HandOver(renderer.uploads, renderer.world.passes().pools);
}

wakes::HandOver wakes_hand_over(Renderer& renderer) {
  // On a software GPU the mirror's second look at the world from under the water (its ground, models, walls
  // and far tiles) took about a quarter of the frame's GPU time in play: there the water reflects the
  // reflection map, the screen and the sky.
  renderer.mirror.enabled = !renderer.software();
  return wakes::HandOver{renderer.wake, renderer.software()};
}

}  // namespace ov_render
