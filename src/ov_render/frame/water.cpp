#include "ov_render/face/water.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/water/intake.hpp"

#include <utility>

namespace ov_render {

std::optional<water::HandOver> water_hand_over(Renderer& renderer) {
  if (!renderer.world.ready()) return std::nullopt;
  return water::HandOver{.waves_held = water::waves_held(renderer.world.passes().water),
                         .waves_number = water::new_waves_number()};
}

water::WaterStatus prepare_water(Renderer& renderer, water::HandOver& handed) {
  world::WorldPasses& passes = renderer.world.passes();
  if (handed.falls) {
    water::take_falls(passes.falls, renderer.uploads, *handed.falls);
    handed.falls.reset();
  }
  water::WaterStatus status;
  if (handed.water != nullptr) {
    status = water::take_water(passes.water, renderer.uploads, *handed.water);
    handed.water = nullptr;
  }
  if (handed.waves) {
    static_cast<void>(water::take_waves(passes.water, renderer.queue, *handed.waves, handed.waves_number));
    handed.waves.reset();
  }
  return status;
}

std::optional<pools::HandOver> pools_hand_over(Renderer& renderer) {
  if (!renderer.world.ready()) return std::nullopt;
  return pools::HandOver{.drawn = pools::drawn(renderer.world.passes().pools)};
}

void prepare_pools(Renderer& renderer, pools::HandOver& handed) {
  if (!handed.record) return;
  pools::take_pools(renderer.world.passes().pools, renderer.uploads, *handed.record);
  handed.record.reset();
}

wakes::HandOver wakes_hand_over(Renderer& renderer) {
  // On a software GPU the mirror's second look at the world from under the water (its ground, models, walls
  // and far tiles) took about a quarter of the frame's GPU time in play: there the water reflects the
  // reflection map, the screen and the sky.
  renderer.mirror.enabled = !renderer.software();
  // Exchanged for a fresh record rather than moved from: a frame whose hand-over never came back finds a
  // record at rest, not one whose waiting ground was emptied by the move.
  return wakes::HandOver{.wake = std::exchange(renderer.wake, wakes::WakeState{}), .software = renderer.software()};
}

void prepare_wakes(Renderer& renderer, wakes::HandOver& handed) {
  renderer.wake = std::exchange(handed.wake, wakes::WakeState{});
}

}  // namespace ov_render
