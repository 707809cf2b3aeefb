// This file defines the fixed-width wire form of a chunk's `ChunkSolids` (its colliders, their grid and the
// fourteen prop lists), the form in which they travel inside a chunk's data on job lanes. Values travel as
// they are held in memory (world metres as f64, ids, flags, value types as their bytes): nothing is scaled,
// offset or rebuilt, and the collider grid travels as built.
//
// The reader checks bytes and value-type ranges only: it does not compare fields with each other (the grid
// need not match the colliders, ids need not ascend, radii are not limited).
#pragma once

#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_solids.hpp"

#include <expected>
#include <memory>
#include <string>

namespace ov_world::solids_wire {

// Appends the wire form of `solids` (without a presence flag). Cannot fail.
void write_chunk_solids(const chunk_data::ChunkSolids& solids, ov_platform::wire::Writer& out);

// Reads one `ChunkSolids` into a new shared record, or the text of the first failure: a wire reader text
// for bytes that run out, or a value type's refusal ("Material 7").
std::expected<std::shared_ptr<const chunk_data::ChunkSolids>, std::string> read_chunk_solids(
    ov_platform::wire::Reader& in);

}  // namespace ov_world::solids_wire
