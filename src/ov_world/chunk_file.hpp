// This file defines `read_chunk_file`, the reader of the baked chunk files ("chunks/" i "_" j ".bin", magic
// OVCH, versions 1 and 2): a 20-byte header, then a raw DEFLATE body holding heights, water, ground bytes,
// model names, placements and, in version 2, numbered sections (tints, cave layer, meshes, placement flags,
// kit draws, colliders, props, insides). After the sections it builds the shared solids and runs the kit
// settling pass (kit_settling.hpp).
//
// The reader never fails outright and never stops the program: a bad file yields empty content beside a
// problem text. It is a pure function, meant to run on the job threads.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"

#include <cstdint>
#include <span>

namespace ov_world::chunk_file {

inline constexpr std::size_t kHeaderSize = 20;
// The largest inflated body a chunk file may declare (16 MiB).
inline constexpr std::uint32_t kMaxBodySize = 16u * 1024 * 1024;

// Reads one chunk file for the chunk `requested`. The bytes stay the caller's: nothing read refers to them
// once it returns, so a caller may read bytes it keeps without copying them first.
// A 0-byte file is an empty chunk without a problem. A file exported for another coordinate keeps its
// content, set to the requested coordinate, with the problem "its file says it is ChunkCoord { … }".
chunk_data::ChunkRead read_chunk_file(std::span<const std::uint8_t> file, ChunkCoord requested);

// The variation hash of a body placement: the chunk coordinate of the file's header and the raw u16 x and z
// of the placement.
std::uint32_t placement_variation(ChunkCoord header, std::uint16_t x, std::uint16_t z);

}  // namespace ov_world::chunk_file
