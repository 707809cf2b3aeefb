#include "ov_world/streaming.hpp"

#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace ov_world::streaming {
namespace {

constexpr std::string_view kTarget = "ov_world::streaming";

using ov_base::LogLevel;

// Chebyshev distance in 64 bits: coordinates at opposite i32 limits differ by more than i32 holds.
std::int64_t rings_between(ChunkCoord a, ChunkCoord b) {
  return std::max(std::llabs(std::int64_t{a.i} - b.i), std::llabs(std::int64_t{a.j} - b.j));
}

// Removes every chunk more than `rings` + 1 rings from `focus`, forgetting its read.
void unload(ChunkIndex& index, ChunkCoord focus, std::uint32_t rings, ov_ecs::Commands& commands,
            std::vector<ChunkCoord>& leaving) {
  // A chunk at exactly rings + 1 stays, so a focus pacing across a border does not churn chunks.
  const std::int64_t keep = std::int64_t{static_cast<std::int32_t>(rings)} + 1;
  leaving.clear();
  for (const auto& [coord, entity] : index.chunks) {
    if (rings_between(coord, focus) > keep) leaving.push_back(coord);
  }
  for (const ChunkCoord coord : leaving) {
    const ov_ecs::Entity entity = index.chunks.at(coord);
    index.chunks.erase(coord);
    ++index.generation;
    std::erase_if(index.pending, [entity](const auto& read) { return read.second == entity; });
    commands.entity(entity).despawn();
  }
}

// The catalogue reply: the parsed index, or the arena block alone after a logged failure.
ChunkSet catalog_from(const ov_platform::assets::AssetReply& reply) {
  ChunkSet set;
  if (reply.result) {
    if (auto parsed = parse_chunk_index(*reply.result)) {
      set = std::move(*parsed);
    } else {
      ov_base::log(LogLevel::Error, kTarget, "{}", describe(parsed.error()));
    }
  } else if (reply.result.error().kind == ov_platform::assets::AssetError::Kind::NotFound) {
    ov_base::log(LogLevel::Warn, kTarget, "no {}: every chunk is empty", kIndexPath);
  } else {
    ov_base::log(LogLevel::Error, kTarget, "{}: {}", kIndexPath, ov_platform::assets::to_string(reply.result.error()));
  }
  add_arena_block(set);
  ov_base::log(LogLevel::Info, kTarget, "chunk catalog: {} chunks with files", set.size());
  return set;
}

// A chunk file reply: its bytes into the waiting chunk, or dropped when the chunk is gone.
void fill_chunk(ov_platform::assets::AssetReply& reply, ChunkIndex& index, ov_ecs::Query<Chunk&>& chunks) {
  const auto waiting = index.pending.find(reply.number);
  if (waiting == index.pending.end()) return;  // unloaded, or never a chunk read: dropped without a word
  const ov_ecs::Entity entity = waiting->second;
  index.pending.erase(waiting);  // frees one of the `max_pending` slots
  auto found = chunks.get(entity);
  if (!found) return;
  Chunk& chunk = std::get<0>(*found);
  if (reply.result) {
    chunk.file = std::move(*reply.result);
  } else if (reply.result.error().kind == ov_platform::assets::AssetError::Kind::NotFound) {
    ov_base::log(LogLevel::Warn, kTarget, "chunk {} is in the catalog but has no file", chunk.coord);
    chunk.file = Chunk::Loaded{};
  } else {
    ov_base::log(LogLevel::Warn, kTarget, "chunk {}: {}", chunk.coord,
                 ov_platform::assets::to_string(reply.result.error()));
    chunk.file = Chunk::Loaded{};
  }
}

}  // namespace

void stream_chunks(ov_ecs::Res<StreamConfig> config, ov_ecs::ResMut<ChunkCatalog> catalog,
                   ov_ecs::ResMut<ChunkIndex> index_param, ov_ecs::ResMut<WorldAssets> assets,
                   ov_ecs::Res<MenusOnly> menus_only, FocusQuery focus, ov_ecs::Commands commands,
                   ov_ecs::Local<StreamScratch> scratch) {
  if (menus_only->value) return;
  if (std::holds_alternative<ChunkCatalog::Unrequested>(catalog.read().state)) {
    catalog->state = ChunkCatalog::Requested{assets->assets.request(kIndexPath)};
    return;
  }
  if (!catalog.read().ready()) return;
  const auto one = focus.single();
  if (!one) return;
  const WorldPos& pos = std::get<0>(*one);
  const Heading* heading = std::get<1>(*one);
  const ChunkCoord centre = ChunkCoord::containing(pos.x, pos.z);
  const std::uint32_t rings = config->rings;

  // The skip is read without marking the index changed: a settled world changes nothing.
  const ChunkIndex& seen = index_param.read();
  if (seen.last_pass && *seen.last_pass == PassKey{centre, rings, seen.generation}) return;

  ChunkIndex& index = *index_param;
  unload(index, centre, rings, commands, scratch->leaving);
  chunks_around_into(scratch->candidates, pos.x, pos.z, heading ? heading->x : 0.0, heading ? heading->z : 0.0,
                     rings);
  bool complete = true;
  for (const ChunkCandidate& candidate : scratch->candidates) {
    const ChunkCoord c = candidate.coord;
    if (index.chunks.contains(c)) continue;
    if (catalog.read().has_file(c)) {
      if (index.pending.size() >= config->max_pending) {
        complete = false;
        continue;
      }
      const std::uint64_t number = assets->assets.request(chunk_path(c));
      const ov_ecs::Entity entity = commands.spawn(Chunk{Chunk::Requested{number}, c}).id();
      index.chunks.emplace(c, entity);
      ++index.generation;
      index.pending.emplace(number, entity);
    } else {
      const ov_ecs::Entity entity = commands.spawn(Chunk{Chunk::Loaded{}, c}).id();
      index.chunks.emplace(c, entity);
      ++index.generation;
    }
  }
  index.last_pass = complete ? std::optional(PassKey{centre, rings, index.generation}) : std::nullopt;
}

void receive_files(ov_ecs::ResMut<WorldAssets> assets, ov_ecs::ResMut<ChunkCatalog> catalog,
                   ov_ecs::ResMut<ChunkIndex> index, ov_ecs::Query<Chunk&> chunks) {
  std::vector<ov_platform::assets::AssetReply> replies = assets.bypass_change_detection().assets.collect();
  for (ov_platform::assets::AssetReply& reply : replies) {
    const auto* asked = std::get_if<ChunkCatalog::Requested>(&catalog.read().state);
    if (asked != nullptr && asked->number == reply.number) {
      catalog->state = ChunkCatalog::Ready{catalog_from(reply)};
      continue;
    }
    // Only a reply that finds its read in `pending` touches the index (and marks it changed).
    if (index.read().pending.contains(reply.number)) fill_chunk(reply, *index, chunks);
  }
}

}  // namespace ov_world::streaming
