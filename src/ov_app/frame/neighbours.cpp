#include "ov_app/frame/neighbours.hpp"

#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

namespace ov_app::neighbours {

ChunkNeighbours chunk_neighbours(ov_ecs::World& world, std::int32_t i, std::int32_t j) {
  const auto& index = world.resource<ov_world::streaming::ChunkIndex>();
  if (index.chunks.empty()) return {i, j, {}, {}};
  // Every entry is written once below: zeroing the record first cost as much as a lookup (asked each frame).
  std::array<const ov_world::chunk_data::ChunkData*, 9> contents;
  std::array<std::uint32_t, 9> ids;
  for (std::size_t k = 0; k < 9; ++k) {
    contents[k] = nullptr;
    ids[k] = 0;
    const auto found =
        index.chunks.find({i - 1 + static_cast<std::int32_t>(k % 3), j - 1 + static_cast<std::int32_t>(k / 3)});
    if (found == index.chunks.end()) continue;
    // Null as well for an entity that is gone.
    const auto* content = world.get<ov_world::chunk_data::ChunkContent>(found->second);
    if (content != nullptr && content->attachment != nullptr) {
      contents[k] = content->get();
      ids[k] = content->id();
    }
  }
  return {i, j, contents, ids};
}

namespace {

// Whether entry k's content is still the one the cache was made with. Kept out of line and the walk over the
// entries kept rolled: unrolled, the nine copies of the look-up spread one frame's check over a dozen code lines.
[[gnu::noinline]] bool entry_moved(const ov_ecs::World& world, const NeighboursCache& cache, std::size_t k) {
  const auto* content = world.get<ov_world::chunk_data::ChunkContent>(*cache.entities[k]);
  const ov_platform::LaneAttachment* now = content != nullptr ? content->attachment.get() : nullptr;
  return now != cache.attachments[k] || (now != nullptr && now->id() != cache.around.content_ids[k]);
}

}  // namespace

const ChunkNeighbours& cached_neighbours(ov_ecs::World& world, std::int32_t i, std::int32_t j, NeighboursCache& cache) {
  const auto& index = world.resource<ov_world::streaming::ChunkIndex>();
  // The index's entries stay as they were while its generation does; an entity's content is put in once and
  // never replaced, but it may come later or the entity may go: each entry's content is checked by entity,
  // which costs no hashing and no share of the record. The id as well as the address, for an attachment
  // made where a freed one was.
  const auto unchanged = [&] {
    if (!cache.made || cache.around.i != i || cache.around.j != j || cache.generation != index.generation) {
      return false;
    }
#pragma GCC unroll 1
    for (std::size_t k = 0; k < 9; ++k) {
      if (cache.entities[k] && entry_moved(world, cache, k)) return false;
    }
    return true;
  };
  if (unchanged()) return cache.around;
  cache.made = true;
  cache.generation = index.generation;
  cache.around = chunk_neighbours(world, i, j);
  for (std::size_t k = 0; k < 9; ++k) {
    cache.entities[k].reset();
    cache.attachments[k] = nullptr;
    const auto found =
        index.chunks.find({i - 1 + static_cast<std::int32_t>(k % 3), j - 1 + static_cast<std::int32_t>(k / 3)});
    if (found == index.chunks.end()) continue;
    cache.entities[k] = found->second;
    const auto* content = world.get<ov_world::chunk_data::ChunkContent>(found->second);
    if (content != nullptr) cache.attachments[k] = content->attachment.get();
  }
  return cache.around;
}

bool is_tree_kind(std::string_view name) {
  name = name.substr(0, name.find('#'));
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view species = name.substr(0, slash);
  std::string_view form = name.substr(slash + 1);
  form = form.substr(0, form.find('/'));
  if (species == "juniper" || species == "deadBroadleaf" || species == "fallen" || species == "shrubs") return false;
  return form == "tree" || form == "tall" || (form.size() > 4 && form.starts_with("giant"));
}

const ov_world::sky::Weather* weather_of(const ov_ecs::World& world) {
  return world.get_resource<ov_world::sky::Weather>();
}

const ov_world::regions::RegionMapSet* region_map_of(const ov_ecs::World& world) {
  return world.get_resource<ov_world::regions::RegionMapSet>();
}

}  // namespace ov_app::neighbours
