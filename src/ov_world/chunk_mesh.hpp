// This file defines the reader of the triangle-mesh sections of a chunk file (sections 3, 4 and 6, which
// become `mesh_a`, `mesh_b` and `mesh_c` of `ChunkData`). It belongs to the chunk_data module.
#pragma once

#include "ov_world/chunk_cursor.hpp"
#include "ov_world/chunk_data.hpp"

#include <expected>
#include <string>

namespace ov_world::chunk_data {

// Reads one mesh section from its cursor: a triangle count, delta-coded vertices, then optional triangle
// bytes, per-vertex values and per-vertex sRGB colours. Stops at the end of the mesh; the caller checks
// that nothing of the section is left.
std::expected<ChunkMesh, std::string> read_chunk_mesh(chunk_file::ChunkCursor& cursor);

// The linear-light value of an sRGB channel byte.
float srgb_to_linear(std::uint8_t byte);

}  // namespace ov_world::chunk_data
