// This file defines the frame sync's terrain step as the frame runs it: the terrain presenter's two parts
// (`present/ground/terrain_hand_over.hpp`) around the table's answer, then the table's prepare, so that the
// presenter reads each chunk's outcome, and the table its state after the step, before anything keys on them.
// The scenes and benchmarks that drive the terrain run the same step. Main thread only.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/renderer.hpp"

namespace ov_app::game {

// "sync terrain" on a frame whose world passes are ready (else it stops the program with "a pass of the
// world's read before it was made (Renderer::world_ready)"): the chunks' places, the table's answer, the meshes
// it wants and the keys it keeps, then the uploads and the keep.
void sync_terrain_step(ov_ecs::World& play_world, ov_render::Renderer& renderer);

}  // namespace ov_app::game
