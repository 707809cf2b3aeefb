/*
 * Appends own records to a byte buffer at levels that build on each other: a decoded record
 * becomes a list of parts, the list becomes two bit masks, and the masks, lengths and bytes go out
 * last. The masks precede the parts, so the parts are walked once for the header and once more for
 * the bytes.
 */
#include "ov_host/snapshot/own_record_writer.hpp"

#include "ov_base/fatal.hpp"

namespace ov_host::snapshot {

void write_own_header(ov_net::codec::Bytes& out, std::uint32_t stamp, std::uint32_t present, std::uint32_t changed) {
  ov_net::codec::write_varint_u32(out, stamp);
  if (stamp == 0) return;
  ov_net::codec::write_varint_u32(out, present);
  ov_net::codec::write_varint_u32(out, changed);
}

void write_part(ov_net::codec::Bytes& out, std::span<const std::uint8_t> bytes) {
  ov_net::codec::write_varint_u32(out, static_cast<std::uint32_t>(bytes.size()));
  ov_net::codec::write_raw(out, bytes);
}

void write_own_record(ov_net::codec::Bytes& out, const OwnRecord& record) {
  // Checked before the loop, since shifting a 32-bit value by 32 or more is undefined.
  if (record.parts.size() > ov_sim::net::own::kMaxParts) ov_base::fatal("own record of {} parts", record.parts.size());
  std::uint32_t present = 0;
  std::uint32_t changed = 0;
  for (std::size_t i = 0; i < record.parts.size(); ++i) {
    // Parts new, absent, kept give present 5 (bits 0 and 2) and changed 1 (bit 0).
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (record.parts[i].state != OwnPartState::Absent) present |= bit;
    if (record.parts[i].state == OwnPartState::New) changed |= bit;
  }
  write_own_header(out, record.stamp, present, changed);
  if (record.stamp == 0) return;
  for (const OwnPart& p : record.parts) {
    if (p.state == OwnPartState::New) write_part(out, p.bytes);
  }
}

void write_decoded(ov_net::codec::Bytes& out, const ov_sim::net::own::OwnParts& decoded) {
  OwnRecord record{.stamp = decoded.stamp, .parts = {}};
  for (std::uint32_t i = 0; i < decoded.ranges.size(); ++i) {
    // Absent parts are pushed too, so the parts behind them keep their index and with it their
    // mask bit.
    if ((decoded.present >> i & 1) == 0) {
      record.parts.push_back(absent_part());
      continue;
    }
    const auto bytes = decoded.part(i);
    record.parts.push_back(new_part({bytes.begin(), bytes.end()}));
  }
  write_own_record(out, record);
}

}  // namespace ov_host::snapshot
