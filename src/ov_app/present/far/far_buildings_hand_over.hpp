// This file defines the frame sync's far buildings step: the far tiles' building shells of
// `ov_app::far_buildings::FarBuildings` into the walls' record, beside the near chunks' walls; the walls
// prepare them into their chunk map in the order below.
//
//   1 the shown tiles that left the wanted set are dropped
//   2 every ready mesh is uploaded under `far_building_key` (its vertices as the entry's walls, so that draw
//     ranges apply to them) with the next upload count as its version; its tile is shown and refreshed
//   3 every refreshed tile that is shown gets its draw ranges: its chunks without near walls (`draw_ranges`)
//   4 every shown tile is placed at its west-north corner less the render origin
//
// Main thread only; after "sync walls", which names the far keys in the record (`shell_keys`), so that the
// walls keep the shells.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/ground.hpp"

namespace ov_app::far_buildings {

// The step's work: fills the shells of `walls_record` (the walls prepare them after the near chunks). Needs
// the play world's render origin; without `FarBuildings` no shell is handed.
void hand_over_far_buildings(ov_ecs::World& play_world, ov_render::walls::HandOver& walls_record);

}  // namespace ov_app::far_buildings
