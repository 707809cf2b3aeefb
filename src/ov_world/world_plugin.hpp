// This file defines the world plugin, which puts the chunk layer's resources into the play world, and the
// chain of the world's five systems that the play world builder adds to the play world's schedule:
//
//   1 origin::move_origin           the render origin follows the focus
//   2 streaming::stream_chunks      chunk entities made and removed around the focus, file reads started
//   3 streaming::receive_files      the catalogue and chunk file bytes taken in
//   4 chunk_file::load_chunk_files  bytes decoded on the job threads into ChunkContent
//   5 settle::count_pending         what the world still waits for added to the settle counter
//
// Each runs once a frame in this order; the spawns, despawns and insertions that 2 and 4 queue are applied
// before the next system runs. The chain has no order against the presenters.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"

namespace ov_world {

// Installs the eight resources of the chunk layer: `WorldAssets` (the handle, moved in), `StreamConfig` (8
// reads, 8 rings) and the chunk-decode lane replace what the world holds; `ChunkCatalog`, `MenusOnly`,
// `ChunkIndex`, `RenderOrigin` and `settle::Pending` are added only when absent. Called once, before the
// schedule first runs.
void world_plugin(ov_ecs::World& world, ov_platform::assets::Assets assets);

// The world's five systems as one chain, in the order above, for the play world's schedule.
ov_ecs::SystemConfigs world_systems();

}  // namespace ov_world
