/*
 * Spreads one shared chunk over three world resources and later takes it out by coordinate: the
 * props table gets its solids, the climb edges get a request for a grid, and the ground gets the
 * chunk itself. Both calls work straight on the resources, so their effect is there when they
 * return, except for the grid, which is filed by a later collection.
 */
#include "ov_sim/chunks.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/chunk_data.hpp"

#include <utility>

namespace ov_sim {

void add_chunk(ov_ecs::World& world, std::shared_ptr<const ov_world::chunk_data::ChunkData> chunk) {
  if (chunk == nullptr) ov_base::fatal("add_chunk of no chunk");
  const ov_world::ChunkCoord coord = chunk->coord;

  // Every added chunk has a record, so readers of `Props` never meet a hole for a loaded chunk.
  world_data::PropsRecord record =
      chunk->solids != nullptr ? chunk->solids : std::make_shared<const ov_world::chunk_data::ChunkSolids>();
  world_data::Props& props = world.resource_mut<world_data::Props>();
  props.props.insert_or_assign(coord, std::move(record));
  props.seen.insert(coord);
  props.arrived.insert(coord);

  const double reach = world.resource<Tuning>().climb_height * kClimbReachShare;
  systems::climb::edges::request_edges(world.resource_mut<systems::climb::edges::ClimbEdges>(), chunk, reach);

  // The last use of `chunk`, so its share can be moved; moving it any earlier would leave
  // `request_edges` a null pointer.
  world.resource_mut<ground::Ground>()->insert_chunk(std::move(chunk));
}

void remove_chunk(ov_ecs::World& world, ov_world::ChunkCoord coord) {
  world.resource_mut<world_data::Props>().props.erase(coord);
  world.resource_mut<systems::climb::edges::ClimbEdges>().slots.erase(coord);
  world.resource_mut<ground::Ground>()->remove_chunk(coord.i, coord.j);
}

}  // namespace ov_sim
