// This file defines the simulation's resources of world data handed over by the application: for now `Props`,
// the props record (the colliders, their cell index and the gameplay props) of every chunk the simulation
// holds. `ov_sim::add_chunk` and `ov_sim::remove_chunk` (chunks.hpp) keep it; systems only read it.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_solids.hpp"

#include <map>
#include <memory>
#include <set>

namespace ov_sim::world_data {

// Orders chunk coordinates by row, then column (j, then i), so that a walk in key order goes along world x
// within each row, rows southward.
struct ByRow {
  bool operator()(const ov_world::ChunkCoord& a, const ov_world::ChunkCoord& b) const {
    return a.j != b.j ? a.j < b.j : a.i < b.i;
  }
};

// A chunk's props record, shared read-only with the chunk's content (never copied).
using PropsRecord = std::shared_ptr<const ov_world::chunk_data::ChunkSolids>;

// The props records of the chunks in the simulation. Starts empty.
struct Props {
  // The record of every chunk currently added; never null (a chunk without one holds an empty record).
  std::map<ov_world::ChunkCoord, PropsRecord, ByRow> props;
  // Every chunk ever added, including those removed since.
  std::set<ov_world::ChunkCoord, ByRow> seen;
};

}  // namespace ov_sim::world_data
