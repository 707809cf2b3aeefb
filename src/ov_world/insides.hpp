// This file defines the reader of a chunk file's insides section (section 11): the furnished interiors of
// the chunk's buildings, each with an optional kit draw list, placed models, groups of models around a point,
// marked points and six optional values. Inside placements have their own encoding, wider than the body's.
#pragma once

#include "ov_world/chunk_cursor.hpp"
#include "ov_world/chunk_data.hpp"

#include <expected>
#include <string>
#include <vector>

namespace ov_world::insides {

// Reads the insides from the section's cursor; the caller checks that the section ends there.
std::expected<std::vector<chunk_data::Inside>, std::string> read_insides(chunk_file::ChunkCursor& cursor);

// Reads one inside placement: model index, position, rotation, scale, flags and tint.
std::expected<chunk_data::Placement, std::string> read_inside_placement(chunk_file::ChunkCursor& cursor);

// The variation hash of an inside placement at chunk-local (x, z).
std::uint32_t inside_variation(float x, float z);

}  // namespace ov_world::insides
