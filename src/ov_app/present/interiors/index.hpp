// This file defines the interiors index, the part of `Interiors` (interiors.hpp) that says which loaded
// chunk holds which building and interior: `index_interiors` re-indexes every chunk whose content arrived or
// was replaced and forgets every chunk whose content went, and marks each newly indexed chunk `fresh` for the
// presenter to build once. When two loaded chunks list one id, the one indexed last owns it; forgetting the
// other leaves it in place. The play schedule runs it after the world has counted the chunks still pending, so
// a chunk's content decoded this frame is indexed in the same frame.
#pragma once

#include "ov_app/present/interiors/interiors.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

namespace ov_app::interiors {

// Removes the chunk's entry and the ids that still name it, raising `version` when it had one; always clears
// it from `fresh`.
void forget_chunk(Interiors& state, ov_ecs::Entity chunk);

// Forgets the chunk, then enters its insides when it has any: a fresh entry and one more `version`.
void enter_chunk(Interiors& state, ov_ecs::Entity chunk, ov_world::ChunkCoord coord,
                 const ov_world::chunk_data::ChunkData& data);

using ChangedInsides = ov_ecs::Query<ov_ecs::Entity, const ov_world::streaming::Chunk&,
                                     const ov_world::chunk_data::ChunkContent&,
                                     ov_ecs::Changed<ov_world::chunk_data::ChunkContent>>;

// The system: removed contents first, in event order, then changed ones in query order.
void index_interiors(ov_ecs::ResMut<Interiors> state,
                     ov_ecs::RemovedComponents<ov_world::chunk_data::ChunkContent> removed, ChangedInsides changed);

}  // namespace ov_app::interiors
