#include "ov_sim/net/own.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"

#include <cstddef>
#include <expected>

namespace ov_sim::net::own {

namespace {

using ov_net::codec::Cursor;
using ov_net::codec::Decoded;
using ov_net::codec::DecodeError;

// The bytes of `prev`'s part `i`. Only `decode_parts` fills records, so a range that is missing or reaches
// outside the bytes means the caller broke the record.
std::span<const std::uint8_t> kept_bytes(const OwnParts& prev, std::uint32_t i) {
  if (i >= prev.ranges.size()) {
    ov_base::fatal("own record part {} beyond the record's {} ranges", i, prev.ranges.size());
  }
  const PartRange r = prev.ranges[i];
  if (r.start > r.end || r.end > prev.bytes.size()) {
    ov_base::fatal("own record part {} has range {}..{} in {} bytes", i, r.start, r.end, prev.bytes.size());
  }
  return std::span(prev.bytes).subspan(r.start, r.end - r.start);
}

// A mask of parts with no bit at or above `part_count`. A shift by 32 would be undefined, hence the
// comparison for a full record.
bool within(std::uint32_t mask, std::uint32_t part_count) {
  return part_count == kMaxParts || (mask >> part_count) == 0;
}

void clear(OwnParts& out) {
  out.bytes.clear();
  out.ranges.clear();
  out.stamp = 0;
  out.present = 0;
}

Decoded<std::uint32_t> read_record(OwnParts& out, std::uint32_t part_count, Cursor& reader, const OwnParts& prev) {
  OV_TRY(out.stamp, ov_net::codec::read_varint_u32(reader));
  if (out.stamp == 0) return 0;
  OV_TRY(out.present, ov_net::codec::read_varint_u32(reader));
  if (!within(out.present, part_count)) return std::unexpected(DecodeError::BadValue);
  OV_TRY(const std::uint32_t changed, ov_net::codec::read_varint_u32(reader));
  if (!within(changed, part_count) || (changed & ~out.present) != 0) {
    return std::unexpected(DecodeError::BadValue);
  }
  const bool has_base = prev.stamp != 0 && out.stamp == prev.stamp;

  for (std::uint32_t i = 0; i < part_count; ++i) {
    const std::uint32_t bit = std::uint32_t{1} << i;
    const auto start = static_cast<std::uint32_t>(out.bytes.size());
    if ((changed & bit) != 0) {
      OV_TRY(const std::uint32_t length, ov_net::codec::read_varint_u32(reader));
      if (length > kMaxPartLength) return std::unexpected(DecodeError::TooLong);
      OV_TRY(const std::uint8_t* at, reader.take(length));
      out.bytes.insert(out.bytes.end(), at, at + length);
    } else if ((out.present & bit) != 0) {
      if (!has_base || (prev.present & bit) == 0) return std::unexpected(DecodeError::BadValue);
      const std::span<const std::uint8_t> kept = kept_bytes(prev, i);
      out.bytes.insert(out.bytes.end(), kept.begin(), kept.end());
    }
    // At most 32 parts of 65536 bytes: the end fits a u32.
    out.ranges.push_back({start, static_cast<std::uint32_t>(out.bytes.size())});
  }
  return has_base ? changed : out.present;
}

}  // namespace

std::span<const std::uint8_t> OwnParts::part(std::uint32_t i) const {
  if (i >= ranges.size()) return {};
  return kept_bytes(*this, i);
}

Decoded<std::uint32_t> decode_parts(OwnParts& out, std::uint32_t part_count, Cursor& reader, const OwnParts& prev) {
  if (part_count == 0 || part_count > kMaxParts) {
    ov_base::fatal("own record of {} parts: a record has 1 to {}", part_count, kMaxParts);
  }
  if (&out == &prev) ov_base::fatal("own record decoded over its own base");
  clear(out);
  auto mask = read_record(out, part_count, reader, prev);
  // A half-read record must never become the base of the next one: a kept part would then copy bytes the
  // server never sent, or stop the program on a range it never had.
  if (!mask) clear(out);
  return mask;
}

}  // namespace ov_sim::net::own
