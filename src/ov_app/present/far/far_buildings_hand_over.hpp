// This file defines the frame sync's far buildings step: the far tiles' building shells of
// `ov_app::far_buildings::FarBuildings` into the renderer's walls map, beside the near chunks' walls.
//
//   1 the shown tiles that left the wanted set are dropped
//   2 every ready mesh is uploaded under `far_building_key` (its vertices as the entry's walls, so that draw
//     ranges apply to them) with the next upload count as its version; its tile is shown and refreshed
//   3 every refreshed tile that is shown gets its draw ranges: its chunks without near walls (`draw_ranges`)
//   4 every shown tile is placed at its west-north corner less the render origin
//
// Main thread only; after "sync walls", which keeps the far keys.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/passes/ground/hand_over.hpp"
#include "ov_render/passes/ground/walls.hpp"

namespace ov_app::far_buildings {

// The step's work on the renderer's walls map. Needs the play world's render origin; without
// `FarBuildings` nothing changes.
void hand_over_far_buildings(ov_ecs::World& play_world, ov_render::walls::WallsState& state,
                             const ov_gpu::Device& device, const ov_gpu::Queue& queue);

// The same on the walls' chunk map handed over.
void hand_over_far_buildings(ov_ecs::World& play_world, const ov_render::walls::HandOver& hand);

}  // namespace ov_app::far_buildings
