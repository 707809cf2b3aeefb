/*
 * Builds the frame record from four resources and the stream focus; the air and weather stay
 * references, so the result must not outlive them in the world.
 */
#include "ov_app/present/air/near_frame.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_world/origin.hpp"

namespace ov_app {

NearFrame near_frame(ov_ecs::World& play_world) {
  return {.air = play_world.resource<ov_render::sky::Air>(),
          .origin = play_world.resource<ov_world::origin::RenderOrigin>().origin,
          .seconds = play_world.resource<game::Clock>().seconds,
          .weather = play_world.resource<ov_world::sky::Weather>(),
          .focus = sync_scratch::focus_position(play_world)};
}

}  // namespace ov_app
