/*
 * Passes chunk water to the renderer, only on ready frames of a play world that holds `WaterJobs`.
 */
#include "ov_app/game/sync_water.hpp"

#include "ov_app/water_chunks.hpp"
#include "ov_app/water_sync.hpp"

namespace ov_app::game {

void sync_water(ov_ecs::World& play_world, ov_render::Renderer& renderer, bool ready) {
  if (!ready || play_world.get_resource<water::WaterJobs>() == nullptr) return;
  water::sync_water(play_world, renderer);
}

}  // namespace ov_app::game
