// This file defines the frame sync's water step, "sync water": the wake window and its splats
// (`wakes::sync_wakes`, lean on a software GPU) every frame of a play world, then, on a frame whose world passes
// are ready, the boats with the water's wave block (`boats::sync_boats`; the wave block alone in a play world
// without boats), the waterfalls' wind and mesh (`falls::sync_falls`) and the chunk water surfaces into the
// renderer (`water::sync_water`). The stream stones follow in the frame sync.
//
// Main thread only.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/frame/renderer.hpp"

namespace ov_app::game {

// The step's work; `ready` is the frame's `Renderer::world_ready`. A play world without the water
// presenter's resources is left alone.
void sync_water(ov_ecs::World& play_world, ov_render::Renderer& renderer, bool ready);

}  // namespace ov_app::game
