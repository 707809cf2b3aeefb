// This file defines `add_chunk` and `remove_chunk`, the two calls through which the application's play feed
// brings chunks into the simulation and takes them out again, between ticks. A chunk in the simulation has
// its props record in `world_data::Props`, a climb-edge slot in `systems::climb::edges::ClimbEdges` (its grid
// built by a background job) and its content in the world access of `ground::Ground`, which answers the
// ground, water, cave and solid queries of every system.
//
// Both calls need a world built by `new_simulation` (the props, the tuning, the climb edges and a world
// access); a missing resource stops the program with the framework's missing-resource message.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_world/chunk_coord.hpp"

#include <memory>

namespace ov_world::chunk_data {
struct ChunkData;
}  // namespace ov_world::chunk_data

namespace ov_sim {

// The step height of a chunk's climb-edge job as a share of the tuning's climb height (2.4 m by default,
// so 1.44 m).
inline constexpr double kClimbReachShare = 0.6;

// Brings `chunk` (a share of its content, which must not be null) into the simulation, in this order: its
// props record (an empty one when the chunk has no solids) replaces any record of the same coordinate in
// `Props` and the coordinate joins the seen set; a climb-edge job starts under a new generation and the
// chunk's slot waits for it; the world access takes the chunk. Adding a chunk already held does all three
// again, and the older job's grid is dropped when it comes.
void add_chunk(ov_ecs::World& world, std::shared_ptr<const ov_world::chunk_data::ChunkData> chunk);

// Takes the chunk at `coord` out of the simulation: its props record and its climb-edge slot go (nothing when
// absent) and the world access lets go of it (always called). The coordinate stays in the seen set; a job
// still running for the chunk finishes later and its grid is dropped.
void remove_chunk(ov_ecs::World& world, ov_world::ChunkCoord coord);

}  // namespace ov_sim
