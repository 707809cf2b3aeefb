// This file defines the fixed-width wire form of a chunk's decoded content, `ChunkData`: the form in which
// the chunk-decode lane's result carries it (chunk_decode_lane.hpp) and in which the presenters' and the
// simulation's job lanes carry a chunk as an attachment (record_codecs.hpp). Its solids use solids_wire.hpp,
// its building draw lists the draw lists' own wire form.
//
// Nothing in the form is fixed-size: the 65 × 65 grids travel as whatever their lists hold. Lists of
// fixed-width values are copied in one piece; lists of records are read element by element and never
// reserved from a count, so a false count costs nothing before the bytes run out.
#pragma once

#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_data.hpp"

#include <expected>
#include <string>

namespace ov_world::chunk_wire {

// Bytes of one placement in the wire form.
inline constexpr std::size_t kPlacementBytes = 59;

// Appends the wire form of `data`. Cannot fail.
void write_chunk_data(const chunk_data::ChunkData& data, ov_platform::wire::Writer& out);

// Reads one `ChunkData`, owning every list and a new shared record for each present draw list and solids;
// or the text of the first failure (a wire reader text, a UTF-8 text for a bad model name, or a value
// type's refusal inside the solids).
std::expected<chunk_data::ChunkData, std::string> read_chunk_data(ov_platform::wire::Reader& in);

// One placement (59 bytes: model, position, rotation, scale, variation, tint, flags).
void write_placement(const chunk_data::Placement& p, ov_platform::wire::Writer& out);
std::expected<chunk_data::Placement, std::string> read_placement(ov_platform::wire::Reader& in);

}  // namespace ov_world::chunk_wire
