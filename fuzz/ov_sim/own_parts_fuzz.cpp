// Fuzzes the reader of the player's own records in parts with a run of records, each decoded against the one
// before it, as the replica does: the first byte picks the part count (1 to 32), the rest is read as records
// one after another until the bytes run out. A failed record must leave no record behind (so it is never a
// base) and fail with one of the reader's errors; a decoded record must be well formed and, written again
// with every part new, decode to itself.
#include "ov_base/fatal.hpp"
#include "ov_sim/net/own.hpp"
#include "ov_host/snapshot/own_record_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace {

namespace own = ov_sim::net::own;
using ov_net::codec::DecodeError;

void check_failure(const own::OwnParts& out, DecodeError error) {
  if (out != own::OwnParts{}) ov_base::fatal("a failed own record leaves a record behind");
  switch (error) {
    case DecodeError::Truncated:
    case DecodeError::BadVarint:
    case DecodeError::TooLong:
    case DecodeError::BadValue:
      return;
    default:
      ov_base::fatal("an own record fails with {}", error);
  }
}

void check_record(const own::OwnParts& out, std::uint32_t parts, std::uint32_t mask) {
  if ((mask & ~out.present) != 0) ov_base::fatal("new parts outside the present ones");
  if (out.stamp == 0) {
    if (out != own::OwnParts{} || mask != 0) ov_base::fatal("no record, yet something decoded");
    return;
  }
  if (out.ranges.size() != parts) ov_base::fatal("{} ranges for {} parts", out.ranges.size(), parts);
  std::uint32_t at = 0;
  for (std::uint32_t i = 0; i < parts; ++i) {
    const own::PartRange r = out.ranges[i];
    if (r.start != at || r.end < r.start) ov_base::fatal("part {} does not follow the one before", i);
    if (r.end - r.start > own::kMaxPartLength) ov_base::fatal("part {} is too long", i);
    if ((out.present >> i & 1) == 0 && r.end != r.start) ov_base::fatal("absent part {} has bytes", i);
    at = r.end;
  }
  if (at != out.bytes.size()) ov_base::fatal("bytes beyond the last part");

  ov_net::codec::Bytes again;
  ov_host::snapshot::write_decoded(again, out);
  ov_net::codec::Cursor c(again);
  own::OwnParts round;
  const auto round_mask = own::decode_parts(round, parts, c, own::OwnParts{});
  if (!round_mask || *round_mask != out.present || round != out || !c.empty()) {
    ov_base::fatal("a decoded own record written again decodes otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t parts = 1 + data[0] % own::kMaxParts;
  ov_net::codec::Cursor reader(std::span(data + 1, size - 1));
  own::OwnParts prev;
  own::OwnParts out;
  while (!reader.empty()) {
    const std::uint64_t before = reader.remaining;
    const auto mask = own::decode_parts(out, parts, reader, prev);
    if (mask) {
      check_record(out, parts, *mask);
    } else {
      check_failure(out, mask.error());
    }
    std::swap(prev, out);
    // A failure may take nothing (a part longer than its limit is refused before its bytes); skip a byte so
    // the run goes on.
    if (reader.remaining == before) (void)reader.take(1);
  }
  return 0;
}
