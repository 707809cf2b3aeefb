// This file defines how the client reads the player's own records that the server sends in parts:
// `OwnParts`, one decoded record, and `decode_parts`, which reads the next record of a kind against the one
// before it. The server sends each part of a record either new, kept (the client already holds the bytes
// from the previous record of the same stamp) or absent, so an unchanged record costs a few bytes.
//
// The wire form of one record, all varints u32 (LEB128):
//
//   stamp                   0 = no record; nothing more follows
//   present mask            bit i: part i is there (new or kept)
//   changed mask            bit i: part i's bytes follow here; always within the present mask
//   per changed part, in part order: length (at most 65536), then that many bytes
//
// The caller keeps one `OwnParts` per kind of own record and entity, and two of them in turn: the record
// last decoded is the `prev` of the next decode into the other. The test-only writer of this form is
// `ov_host/snapshot/own_record_writer.hpp`.
#pragma once

#include "ov_net/codec/read.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_sim::net::own {

// The most parts a record can have: one bit each in the u32 masks.
inline constexpr std::uint32_t kMaxParts = 32;
// The longest part the wire may carry, bytes.
inline constexpr std::uint32_t kMaxPartLength = 65536;

// One part's bytes within `OwnParts::bytes`: [start, end). Equal for an absent part.
struct PartRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const PartRange&, const PartRange&) = default;
};

// One decoded own record. Kept by the caller between decodes; its vectors are cleared, not freed, so
// decoding records of a steady size allocates nothing.
struct OwnParts {
  std::vector<std::uint8_t> bytes;  // the parts' bytes, one after the other in part order
  std::vector<PartRange> ranges;    // one per part, in part order; empty when `stamp` is 0
  std::uint32_t stamp = 0;          // the record's base stamp from the wire; 0 = no record
  std::uint32_t present = 0;        // bit i set when part i is present

  // The bytes of part `i`; empty for an absent part or when there is no record.
  std::span<const std::uint8_t> part(std::uint32_t i) const;

  friend bool operator==(const OwnParts&, const OwnParts&) = default;
};

// Reads one own record of `part_count` parts (1 to `kMaxParts`) from `reader` into `out`, taking the kept
// parts from `prev`. Answers the mask of the parts that are new to the caller: every present part when the
// record has no base (its stamp is not `prev`'s, or is 0), else only the changed ones; 0 for "no record".
//
// Errors, as the codec's: a mask bit at or above `part_count`, a changed part that is not present, or a
// kept part without a base or missing from `prev` is `BadValue`; a part longer than 65536 bytes is
// `TooLong`; a part longer than the bytes left is `Truncated`; the varint reader's errors pass through.
// After an error `out` holds no record (stamp 0, no parts), so it can never serve as the base of a later
// record; what the reader took is unspecified.
//
// `out` and `prev` must be distinct. A `prev` whose ranges do not cover a kept part, or point beyond its
// bytes, was not made by this function: the program stops.
ov_net::codec::Decoded<std::uint32_t> decode_parts(OwnParts& out, std::uint32_t part_count,
                                                   ov_net::codec::Cursor& reader, const OwnParts& prev);

}  // namespace ov_sim::net::own
