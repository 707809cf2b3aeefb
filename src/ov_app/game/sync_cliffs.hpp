// This file defines the frame sync's second step, "sync cliffs": every streamed chunk's cliff mesh
// (`ov_app::cliffs::CliffMeshes`) into the renderer's cliff pass, one record per chunk entity, by the chunk
// mirrors' one pattern (see sync_terrain.hpp): a record is made when the chunk has none or its mesh version
// changed, only re-placed when the render origin moved, and dropped once the chunk or its mesh is gone (the
// pass's change counter raised once for all the records dropped in a frame). Main thread only.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/renderer.hpp"

namespace ov_app::game {

// The step's work on a frame whose world passes are ready; needs the play world's render origin.
void sync_cliff_chunks(ov_ecs::World& play_world, ov_render::Renderer& renderer);

}  // namespace ov_app::game
