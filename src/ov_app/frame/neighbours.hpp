// This file defines small pieces that several presenters and the frame sync share: the 3 × 3 neighbourhood
// of a chunk (`chunk_neighbours`), the rule that tells a standing tree from other plants by its kind name
// (`is_tree_kind`), the ranking order of candidate lists (`sort_ranked`), the fast hashes of the presenters'
// scratch sets, the answer format of the picture-decoding lane "png", and typed look-ups of play world
// resources that may be absent.
#pragma once

#include "ov_app/files/png_lane.hpp"
#include "ov_base/numeric.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/sky.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ov_platform {
class LaneAttachment;
}  // namespace ov_platform

namespace ov_app::neighbours {

// The chunk (i, j) and its eight neighbours' decoded contents: entry k is chunk (i − 1 + k mod 3,
// j − 1 + k div 3), null when that chunk has no entity in the index, its entity is gone or has no content
// yet. The pointers stay valid until the world next changes.
struct ChunkNeighbours {
  std::int32_t i = 0;
  std::int32_t j = 0;
  std::array<const ov_world::chunk_data::ChunkData*, 9> contents{};
  std::array<std::uint32_t, 9> content_ids{};  // each content's attachment id; 0 where the content is null
};

// The neighbourhood of chunk (i, j). The world must hold the chunk index.
ChunkNeighbours chunk_neighbours(ov_ecs::World& world, std::int32_t i, std::int32_t j);

// What one system keeps of the last neighbourhood it asked for, so that asking for it again each frame
// looks nothing up while nothing changed.
struct NeighboursCache {
  bool made = false;
  std::uint64_t generation = 0;  // the chunk index's generation when made
  ChunkNeighbours around;
  // Per entry, the index's entity (none where the index had none) and its content's attachment when made
  // (null where it had no content).
  std::array<std::optional<ov_ecs::Entity>, 9> entities{};
  std::array<const ov_platform::LaneAttachment*, 9> attachments{};
};

// `chunk_neighbours(world, i, j)` kept in `cache`: made again only when the chunk, the index's generation
// (which counts every chunk put into the index or taken out of it) or an entry's content changed (a content
// added or gone, or another attachment by address or id). The record lives in the cache.
const ChunkNeighbours& cached_neighbours(ov_ecs::World& world, std::int32_t i, std::int32_t j, NeighboursCache& cache);

// True for a standing tree's kind name ("oak/tree#2", "oak/giantOld"): a form of exactly "tree" or "tall", or
// one longer than four characters beginning with "giant", of any species but "juniper", "deadBroadleaf",
// "fallen" and "shrubs".
bool is_tree_kind(std::string_view name);

// Sorts `records` ascending by `key` (an f64 in the IEEE total order), equal keys keeping their order.
template <class T, class Key>
void sort_ranked(std::vector<T>& records, Key key) {
  std::stable_sort(records.begin(), records.end(),
                   [&](const T& a, const T& b) { return ov_base::total_cmp(key(a), key(b)) < 0; });
}

// The fast, non-keyed multiplicative hash of the presenters' scratch sets: for each word w of the key,
// h = (rotl(h, 26) xor w) × 0xf1357aea2e62a9c5, then rotl(h, 26). Only lookup speed and walk order depend on it.
inline std::uint64_t mix_words(std::initializer_list<std::uint64_t> words) {
  std::uint64_t h = 0;
  for (const std::uint64_t w : words) h = (std::rotl(h, 26) ^ w) * 0xf1357aea2e62a9c5u;
  return std::rotl(h, 26);
}
struct IdHash {
  std::size_t operator()(std::uint64_t id) const { return mix_words({id}); }
};
struct PairHash {
  std::size_t operator()(std::pair<std::uint32_t, std::uint32_t> p) const { return mix_words({p.first, p.second}); }
};

// The "png" lane's records and codec pair (files/png_lane.hpp), which the game's picture decodes run through.
using files::png_lane::decode_png_answer;
using files::png_lane::encode_png_request;
using files::png_lane::PngAnswer;
using files::png_lane::PngFailed;
using files::png_lane::PngPicture;

// Resources of the play world that may be absent: a pointer, null when the world holds none. (The air and
// rivers look-ups come with their resources.)
const ov_world::sky::Weather* weather_of(const ov_ecs::World& world);
const ov_world::regions::RegionMapSet* region_map_of(const ov_ecs::World& world);

}  // namespace ov_app::neighbours
