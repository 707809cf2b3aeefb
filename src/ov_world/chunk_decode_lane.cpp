/*
 * Turns a decode job into message bytes, and a job's result into bytes and back, leaving the
 * layout of the chunk content to chunk_wire. The result's writer and reader must keep the same
 * order, since nothing in a message names its fields.
 */
#include "ov_world/chunk_decode_lane.hpp"

#include "ov_platform/wire/reader.hpp"
#include "ov_world/chunk_wire.hpp"

#include <fmt/format.h>

#include <utility>

namespace ov_world::chunk_decode_lane {

ov_platform::LaneMessage encode_chunk_job(const ChunkDecodeJob& job) {
  // One allocation: the writer keeps the capacity of the vector it is given.
  std::vector<std::uint8_t> room;
  // The 16 bytes are two i32 coordinates (8) and the u64 byte count (8).
  room.reserve(job.bytes.size() + 16);
  ov_platform::wire::Writer out(std::move(room));
  out.write_i32(job.coord.i);
  out.write_i32(job.coord.j);
  out.write_bytes(job.bytes);
  return {out.take(), {}};
}

void write_chunk_read(const chunk_data::ChunkRead& read, ov_platform::wire::Writer& out) {
  chunk_wire::write_chunk_data(read.data, out);
  // The flag keeps an absent problem apart from an empty text.
  out.write_u8(read.problem ? 1 : 0);
  if (read.problem) out.write_string(*read.problem);
}

std::expected<chunk_data::ChunkRead, std::string> decode_chunk_read(std::span<const std::uint8_t> message) {
  ov_platform::wire::Reader in(message);
  auto data = chunk_wire::read_chunk_data(in);
  if (!data) return std::unexpected(std::move(data.error()));
  chunk_data::ChunkRead read{std::move(*data), std::nullopt};
  auto present = in.read_bool();
  if (!present) return std::unexpected(std::move(present.error()));
  if (*present) {
    auto problem = in.read_string();
    if (!problem) return std::unexpected(std::move(problem.error()));
    read.problem = std::move(*problem);
  }
  // A message must hold exactly one result, so a single byte too many drops everything decoded
  // above.
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return read;
}

}  // namespace ov_world::chunk_decode_lane
