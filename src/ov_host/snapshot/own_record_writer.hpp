// This file defines the test-only writer of the player's own records in parts, the form that
// `ov_sim::net::own::decode_parts` reads (the program itself only reads it: the server writes it). Tests
// and the seeds of `own_parts_fuzz` build records with it in a few lines. Three levels, from the most
// convenient:
//
//   write_own_record(out, {.stamp = 7, .parts = {new_part({1, 2}), absent_part(), kept_part()}});
//   write_decoded(out, decoded);                                  // a decoded record again, every part new
//   write_own_header(out, 7, 0x20, 0); write_part(out, bytes);    // masks and lengths as given, to break
//
// Traps of the format:
// - A kept part decodes only against a previous record of the same non-zero stamp that held that part;
//   a new stamp means every present part must be sent new.
// - Stamp 0 is "no record": the reader takes nothing after it, so anything written behind it is left over.
// - Masks are u32, one bit per part; a bit at or above the reader's part count is refused, and so is a
//   changed bit outside the present mask. A part may be at most 65536 bytes long.
#pragma once

#include "ov_net/codec/write.hpp"
#include "ov_sim/net/own.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ov_host::snapshot {

// How one part of a record travels.
enum class OwnPartState : std::uint8_t {
  Absent,  // neither present nor changed
  Kept,    // present, not changed: the reader copies it from the previous record
  New,     // present and changed: its bytes follow
};

// One part of a record to write; `bytes` is written only when the part is new.
struct OwnPart {
  OwnPartState state = OwnPartState::Absent;
  std::vector<std::uint8_t> bytes{};
};

// A part sent with these bytes.
inline OwnPart new_part(std::vector<std::uint8_t> bytes) { return {OwnPartState::New, std::move(bytes)}; }
// A part kept from the previous record.
inline OwnPart kept_part() { return {OwnPartState::Kept, {}}; }
// A part the record does not have.
inline OwnPart absent_part() { return {OwnPartState::Absent, {}}; }

// One record: its stamp and its parts in part order (at most 32; parts past the list are absent).
struct OwnRecord {
  std::uint32_t stamp = 0;
  std::vector<OwnPart> parts{};
};

// Appends the stamp and the two masks, nothing else; stamp 0 is written alone whatever the masks say.
void write_own_header(ov_net::codec::Bytes& out, std::uint32_t stamp, std::uint32_t present, std::uint32_t changed);

// Appends one changed part: its length, then its bytes.
void write_part(ov_net::codec::Bytes& out, std::span<const std::uint8_t> bytes);

// Appends `record`: the header with masks made from the parts' states, then the new parts in order.
void write_own_record(ov_net::codec::Bytes& out, const OwnRecord& record);

// Appends the record `decoded` holds, every present part new: decoding the bytes against no base gives
// `decoded` back.
void write_decoded(ov_net::codec::Bytes& out, const ov_sim::net::own::OwnParts& decoded);

}  // namespace ov_host::snapshot
