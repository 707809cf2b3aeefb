// This file defines the frame sync's water step, "sync water": the wake window and its splats
// (`wakes::sync_wakes`, lean on a software GPU) every frame of a play world, then, on a frame whose world passes
// are ready, the boats with the water's wave block (`boats::sync_boats`; the wave block alone in a play world
// without boats), the waterfalls' wind and mesh (`falls::sync_falls`) and the chunk water surfaces
// (`water::sync_water`), each handed in through the water's intake (`ov_render::water::Intake`). The stream
// stones follow in the frame sync.
//
// Main thread only.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/passes/models/moving_hand_over.hpp"
#include "ov_render/passes/water/hand_over.hpp"

#include <optional>

namespace ov_app::water {

// The step's work; `passes` holds the world passes' hand-over on a frame whose world passes are ready
// (`Renderer::world_ready`), none before. A play world without the water presenter's resources is left alone.
void hand_over_water(ov_ecs::World& play_world, const ov_render::wakes::HandOver& every_frame,
                     const std::optional<ov_render::water::HandOver>& passes,
                     const ov_render::models::MovingHandOver& models);

}  // namespace ov_app::water
