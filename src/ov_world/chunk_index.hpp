// This file defines the reader of "chunks/index.txt", the list of chunk coordinates that have chunk files,
// and the arena block of 25 coordinates that every catalogue holds besides. The catalogue resource that
// keeps the result is in streaming.hpp.
//
// The file is UTF-8 text, one "i j" a line; "#" starts a comment, blank lines are skipped, and a coordinate
// listed twice counts once. The first bad line makes the whole list void.
#pragma once

#include "ov_world/chunk_coord.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ov_world::streaming {

// A hash of a coordinate for the membership sets and look-up maps of streaming; their order never matters.
struct ChunkCoordHash {
  std::size_t operator()(ChunkCoord c) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{static_cast<std::uint32_t>(c.i)} << 32) |
                                      static_cast<std::uint32_t>(c.j));
  }
};

using ChunkSet = std::unordered_set<ChunkCoord, ChunkCoordHash>;

inline constexpr std::string_view kIndexPath = "chunks/index.txt";

// The arena block: i and j from 300 to 304, both ends included. Its files live in "arena/".
inline constexpr std::int32_t kArenaFirst = 300;
inline constexpr std::int32_t kArenaLast = 304;
inline bool in_arena_block(ChunkCoord c) {
  return c.i >= kArenaFirst && c.i <= kArenaLast && c.j >= kArenaFirst && c.j <= kArenaLast;
}
// Adds the 25 arena coordinates to `set`.
void add_arena_block(ChunkSet& set);

// The file of a chunk, relative to the data folder: "arena/302_300.bin" in the arena block,
// "chunks/-3_12.bin" elsewhere.
std::string chunk_path(ChunkCoord c);

// The first bad line of an index: its number (from 1, counting every line) and its text after the comment
// cut and trimming.
struct IndexLineError {
  std::uint64_t line = 0;
  std::string text;
  friend bool operator==(const IndexLineError&, const IndexLineError&) = default;
};

// The log text of a bad line: chunks/index.txt: line 7: expected "i j", got "12 x".
std::string describe(const IndexLineError& error);

// Reads an index file's bytes (invalid UTF-8 reads as U+FFFD): every listed coordinate, or the first bad
// line. The arena block is not added here.
std::expected<ChunkSet, IndexLineError> parse_chunk_index(std::span<const std::uint8_t> bytes);

}  // namespace ov_world::streaming
