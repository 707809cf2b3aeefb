/*
 * Keeps the two-way index between loaded chunks and the interiors they hold. Entering a chunk
 * always forgets it first, so replaced content never leaves ids of the old content behind.
 * `version` rises once for a removed entry and once for an added one, so a re-entered chunk raises
 * it by two.
 */
#include "ov_app/present/interiors/index.hpp"

namespace ov_app::interiors {

void forget_chunk(Interiors& state, ov_ecs::Entity chunk) {
  state.fresh.erase(chunk);
  const auto found = state.chunks.find(chunk);
  if (found == state.chunks.end()) return;
  for (const std::uint32_t id : found->second.building_ids) {
    const auto at = state.by_building.find(id);
    // Erased only while this chunk still owns the id: if A and then B list id 5, forgetting A
    // leaves B's record.
    if (at != state.by_building.end() && at->second.first == chunk) state.by_building.erase(at);
  }
  for (const std::uint32_t id : found->second.interior_ids) {
    const auto at = state.by_interior.find(id);
    if (at != state.by_interior.end() && at->second == chunk) state.by_interior.erase(at);
  }
  // Comes last because both loops read their ids through `found`.
  state.chunks.erase(found);
  ++state.version;
}

void enter_chunk(Interiors& state, ov_ecs::Entity chunk, ov_world::ChunkCoord coord,
                 const ov_world::chunk_data::ChunkData& data) {
  forget_chunk(state, chunk);
  if (data.insides.empty()) return;
  InteriorEntry entry;
  entry.coord = coord;
  entry.building_ids.reserve(data.insides.size());
  entry.interior_ids.reserve(data.insides.size());
  for (std::size_t n = 0; n < data.insides.size(); ++n) {
    const std::uint32_t id = data.insides[n].key;
    entry.building_ids.push_back(id);
    // The position in `insides` leads back to the interior's data in the chunk's content.
    state.by_building[id] = {chunk, static_cast<std::uint32_t>(n)};
    entry.interior_ids.push_back(id);
    state.by_interior[id] = chunk;
  }
  state.chunks[chunk] = std::move(entry);
  state.fresh.insert(chunk);
  ++state.version;
}

void index_interiors(ov_ecs::ResMut<Interiors> state_param,
                     ov_ecs::RemovedComponents<ov_world::chunk_data::ChunkContent> removed, ChangedInsides changed) {
  Interiors& state = *state_param;
  for (const ov_ecs::Entity chunk : removed.read()) forget_chunk(state, chunk);
  changed.each([&](ov_ecs::Entity chunk, const ov_world::streaming::Chunk& where,
                   const ov_world::chunk_data::ChunkContent& content) {
    enter_chunk(state, chunk, where.coord, *content.data());
  });
}

}  // namespace ov_app::interiors
