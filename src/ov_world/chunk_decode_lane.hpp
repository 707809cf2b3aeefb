// This file defines the codec of the "chunk-decode" job lane: `encode_chunk_job` writes a decode job's input
// (the chunk's coordinate and its file bytes) as a lane message, and `decode_chunk_read` reads a job's
// result (the chunk's decoded content and the reader's problem text) back from message bytes.
//
// The chunk loading system runs its decode jobs in this process and hands job and result over in memory,
// calling neither function; the lane keeps them for wherever a job's input and result cross as bytes.
#pragma once

#include "ov_platform/lane_attachment.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_world::chunk_decode_lane {

// The lane's name.
inline constexpr std::string_view kLaneName = "chunk-decode";

// What a decode job works on: a copy of the chunk file's bytes (empty when the chunk has no file) and the
// chunk's coordinate. The loading system's job record adds the lane's shared record and the request
// number, which no message carries.
struct ChunkDecodeJob {
  std::vector<std::uint8_t> bytes;
  ChunkCoord coord;
};

// The job's input message: i and j (i32 each), the byte count (u64) and the bytes; n + 16 bytes long, no
// attachments. Cannot fail.
ov_platform::LaneMessage encode_chunk_job(const ChunkDecodeJob& job);

// Appends a job's result in the form `decode_chunk_read` reads: the content, then the optional problem
// text. Cannot fail.
void write_chunk_read(const chunk_data::ChunkRead& read, ov_platform::wire::Writer& out);

// Reads a whole result message: the content, the optional problem text, and nothing after it
// ("{} bytes left over"). The first failing read ends the decode with its text; nothing decoded is kept.
std::expected<chunk_data::ChunkRead, std::string> decode_chunk_read(std::span<const std::uint8_t> message);

}  // namespace ov_world::chunk_decode_lane
