// This file defines the sound places, the hand-placed sound sources the simulation does not make: point
// emitters (frogs, an owl, a woodpecker, creaking, water, a bell, a door), still waters whose shore is heard,
// named areas that colour the ambience and braziers whose fire crackles. `parse_sound_places` reads the
// text of a sound places file; the loader outside the world library merges the world's two files, whose places
// in the data folder are `kChunksPath` (the open world) and `kArenaPath` (the arena).
//
// The file: UTF-8 (the caller replaces invalid bytes), lines at LF with one CR before it dropped, words at
// runs of Unicode white space. A line without words, or whose first word begins with "#", is skipped. The
// first word is a one-byte record letter followed by exactly its count of words, numbers as f64:
//
//   e kind x y z gain     an emitter; kind is one of the words below, exactly
//   w x z radius surface  a still water
//   a name x z radius     a named area (one word)
//   f x y z               a brazier
//
// Any other line, or one with a bad number, kind or count, is dropped without a message.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_index.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov_world::sound_places {

inline constexpr std::string_view kChunksPath = "chunks/sounds.txt";
inline constexpr std::string_view kArenaPath = "arena/sounds.txt";

// The kind code of a word the sound places file does not know.
inline constexpr std::uint8_t kNoKind = 255;

// The kind code of a sound place's word: "frogs" 0, "owl" 1, "woodpecker" 2, "creak" 3, "water" 4,
// "bell" 5, "door" 6; `kNoKind` for any other word (compared exactly, case-sensitively).
std::uint8_t kind_from_name(std::string_view name);

// Names: the sound presenter's `SoundKind` is this kind code.
using SoundKind = std::uint8_t;

struct SoundEmitter {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double gain = 0.0;  // handed on unchanged to the soundscape
  SoundKind kind = 0;
  friend bool operator==(const SoundEmitter&, const SoundEmitter&) = default;
};

struct StillWater {
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  double surface = 0.0;  // height of the water surface
  friend bool operator==(const StillWater&, const StillWater&) = default;
};

struct NamedArea {
  std::string name;  // compared byte for byte
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  friend bool operator==(const NamedArea&, const NamedArea&) = default;
};

struct Brazier {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Brazier&, const Brazier&) = default;
};

using ChunkLists = std::unordered_map<ChunkCoord, std::vector<std::uint32_t>, streaming::ChunkCoordHash>;

// The parsed set: the records in file order and, by chunk (floor(x / 64), floor(z / 64)), the indices of the
// emitters and braziers in it.
struct SoundPlaces {
  std::vector<SoundEmitter> emitters;
  std::vector<StillWater> waters;
  std::vector<NamedArea> areas;
  std::vector<Brazier> braziers;
  ChunkLists emitters_by_chunk;
  ChunkLists braziers_by_chunk;

  // The indices of the emitters (braziers) in chunk `c`, in file order; empty when it has none.
  std::span<const std::uint32_t> emitters_in(ChunkCoord c) const;
  std::span<const std::uint32_t> braziers_in(ChunkCoord c) const;
};

// The sound places of a file's text (valid UTF-8). Never fails.
SoundPlaces parse_sound_places(std::string_view text);

}  // namespace ov_world::sound_places
