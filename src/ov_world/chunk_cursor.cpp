/*
 * Holds the reads that the inline fast paths fall back on, and the checked reads that build error
 * texts. Both cursors decode long varints by the same byte loop, which must accept and refuse the
 * same bytes in each.
 */
#include "ov_world/chunk_cursor.hpp"

#include <fmt/format.h>

namespace ov_world::chunk_file {

std::string ChunkCursor::truncated(std::uint64_t at) { return fmt::format("truncated at byte {}", at); }

ChunkCursor::Result<std::uint64_t> ChunkCursor::varint_slow() {
  std::uint64_t value = 0;
  std::uint64_t at = pos_;
  for (int k = 0; k < 10; ++k) {
    if (at >= len_) return std::unexpected(truncated(at));
    const std::uint8_t byte = data_[at++];
    if (k == 9) {
      if (byte & 0x80) return std::unexpected(fmt::format("varint too long at byte {}", at));
      // Nine bytes of seven bits fill bits 0 to 62, leaving room for one more.
      value |= static_cast<std::uint64_t>(byte & 1) << 63;
      break;
    }
    // Low groups come first: 0x80 0x80 0x01 gives 1 << 14, or 16384.
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * k);
    if (!(byte & 0x80)) break;
  }
  // The position is stored only here, so a refused varint leaves the cursor where it was.
  pos_ = at;
  return value;
}

QuickCursor::Long QuickCursor::varint_long(const std::uint8_t* at, const std::uint8_t* end) {
  std::uint64_t value = 0;
  for (int k = 0; k < 10; ++k) {
    // The default null `next` marks the refusal.
    if (at >= end) return {};
    const std::uint8_t byte = *at++;
    if (k == 9) {
      if (byte & 0x80) return {};
      value |= static_cast<std::uint64_t>(byte & 1) << 63;
      break;
    }
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * k);
    if (!(byte & 0x80)) break;
  }
  return {value, at};
}

ChunkCursor::Result<std::int32_t> ChunkCursor::zigzag_slow() {
  const auto v = varint();
  if (!v) return std::unexpected(std::move(v.error()));
  // The lowest bit carries the sign: 5 gives 2 ^ -1 = -3, and 4 gives 2.
  const std::int64_t value = static_cast<std::int64_t>(*v >> 1) ^ -static_cast<std::int64_t>(*v & 1);
  if (value < INT32_MIN || value > INT32_MAX) {
    return std::unexpected(fmt::format("value {} out of range at byte {}", value, pos_));
  }
  return static_cast<std::int32_t>(value);
}

ChunkCursor::Result<std::uint32_t> ChunkCursor::u32_varint() {
  const auto v = varint();
  if (!v) return std::unexpected(std::move(v.error()));
  if (*v > UINT32_MAX) return std::unexpected(fmt::format("{} is not a u32", *v));
  return static_cast<std::uint32_t>(*v);
}

ChunkCursor::Result<std::span<const std::uint8_t>> ChunkCursor::bytes(std::uint64_t n) {
  // Comparing with the bytes left, not adding n to the position, keeps a huge n from wrapping
  // round.
  if (n > len_ - pos_) return std::unexpected(truncated(pos_));
  const std::span<const std::uint8_t> run(data_ + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return run;
}

}  // namespace ov_world::chunk_file
