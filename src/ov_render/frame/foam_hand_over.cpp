#include "ov_render/frame/foam_hand_over.hpp"

#include "ov_render/frame/renderer.hpp"
#include "ov_render/frame/world/passes.hpp"

namespace ov_render {

falls::FoamHandOver foam_hand_over(Renderer& renderer) {
  world::WorldPasses& passes = renderer.world.passes();
  return {renderer.device, renderer.queue, passes.falls, passes.water.look.foam};
}

}  // namespace ov_render
