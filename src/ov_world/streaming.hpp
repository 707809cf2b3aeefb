// This file defines world streaming: the chunk entities kept around the one stream focus, the catalogue of
// chunks with files, and the two systems of the world's chain that make, remove and fill chunk entities.
//
//   stream_chunks  asks once for "chunks/index.txt"; once the catalogue is ready, removes chunk entities
//                  beyond rings + 1 of the focus chunk and makes those within rings, nearest and most ahead
//                  first, starting at most `max_pending` file reads at a time.
//   receive_files  takes the asset readers' replies: the index becomes the catalogue, a chunk file's bytes
//                  go into its entity's `Chunk`.
//
// Chunk file loading (chunk_loading.hpp) then decodes each chunk's bytes into its `ChunkContent`. Presenters
// find a chunk's entity by coordinate through `ChunkIndex::chunks`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/chunks_around.hpp"
#include "ov_world/play_state.hpp"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ov_world::streaming {

// Marks the one entity that streaming, the render origin and the settle counter follow.
struct StreamFocus {};

// Resource: the streaming's settings.
struct StreamConfig {
  std::uint64_t max_pending = 8;  // most chunk file reads in flight at once
  std::uint32_t rings = 8;        // rings of chunks streamed around the focus chunk
  friend bool operator==(const StreamConfig&, const StreamConfig&) = default;
};

// Resource: the asset reader handle of the chunk layer.
struct WorldAssets {
  ov_platform::assets::Assets assets;
};

// Resource: which chunks have files. `Unrequested` until the first load pass asks for the index, `Requested`
// until its reply, then `Ready` for good, with at least the arena block.
struct ChunkCatalog {
  struct Unrequested {};
  struct Requested {
    std::uint64_t number;  // of the index read
  };
  struct Ready {
    ChunkSet chunks;
  };
  std::variant<Unrequested, Requested, Ready> state;

  bool ready() const { return std::holds_alternative<Ready>(state); }
  // True when the catalogue is ready and lists a file for `c`.
  bool has_file(ChunkCoord c) const {
    const Ready* r = std::get_if<Ready>(&state);
    return r != nullptr && r->chunks.contains(c);
  }
};

// What a complete load pass saw: a later pass with the same key has nothing to do.
struct PassKey {
  ChunkCoord focus;
  std::uint32_t rings = 0;
  std::uint64_t generation = 0;
  friend bool operator==(const PassKey&, const PassKey&) = default;
};

// Resource: the chunk entities streaming has made and the chunk file reads in flight. Besides
// `stream_chunks` only `receive_files` writes it (it removes answered reads from `pending`).
struct ChunkIndex {
  std::optional<PassKey> last_pass;                               // absent after a pass cut short
  std::unordered_map<ChunkCoord, ov_ecs::Entity, ChunkCoordHash> chunks;  // one entry per chunk entity
  std::unordered_map<std::uint64_t, ov_ecs::Entity> pending;      // read number → chunk entity
  std::uint64_t generation = 0;  // +1 for every insertion into and removal from `chunks`
};

// Component of a chunk entity: its coordinate, fixed for its life, and the state of its file.
struct Chunk {
  // The chunk's file read is in flight with this request number.
  struct Requested {
    std::uint64_t number;
  };
  // The file's bytes; empty when the chunk has no file, the file is missing or its read failed.
  using Loaded = std::vector<std::uint8_t>;

  std::variant<Requested, Loaded> file;
  ChunkCoord coord;
};

// Scratch of `stream_chunks`, reused every pass.
struct StreamScratch {
  std::vector<ChunkCandidate> candidates;
  std::vector<ChunkCoord> leaving;
};

using FocusQuery = ov_ecs::Query<const WorldPos&, ov_ecs::Option<const Heading&>, ov_ecs::With<StreamFocus>>;

// The load/unload system (second of the world's chain).
void stream_chunks(ov_ecs::Res<StreamConfig> config, ov_ecs::ResMut<ChunkCatalog> catalog,
                   ov_ecs::ResMut<ChunkIndex> index, ov_ecs::ResMut<WorldAssets> assets,
                   ov_ecs::Res<MenusOnly> menus_only, FocusQuery focus, ov_ecs::Commands commands,
                   ov_ecs::Local<StreamScratch> scratch);

// The reply system (third of the world's chain). It takes the handle mutably because collecting empties the
// handle's reply queue.
void receive_files(ov_ecs::ResMut<WorldAssets> assets, ov_ecs::ResMut<ChunkCatalog> catalog,
                   ov_ecs::ResMut<ChunkIndex> index, ov_ecs::Query<Chunk&> chunks);

}  // namespace ov_world::streaming
