// This file defines the test writer of snapshot section 4, the remote beings: `write_body_section` codes a
// list of `RemoteBodyRecord`s against the baseline's list, as the service does, so that tests and the replica
// harness can feed `ov_sim::net::replica::decode_bodies` real bytes. The program itself has no such writer.
//
// Use: with whole lists, the writer finds what changed:
//
//   Bytes out;
//   write_body_section(out, base, now, tick_delta);   // every group whose fields differ, every id that left
//
// or, to write odd bytes, with the parts spelled out:
//
//   write_body_changes(out, {{record, mask}, ...});    // ascending ids; the groups of `mask` only
//   write_body_removals(out, {7, 9});                  // ascending ids
//
// Traps of the format: a carried record's `state_time` grows by 100 a tick of delta, so an unchanged combat
// group of a being that keeps its state still has to be sent when the sender's time did not grow with it;
// the removed ids follow the changed records, and both lists end with a step of 0.
#pragma once

#include "ov_net/codec/write.hpp"
#include "ov_sim/net/replica/remote.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_host::snapshot {

// One changed record and the groups of it to write.
struct BodyChange {
  ov_sim::net::replica::RemoteBodyRecord record;
  std::uint32_t mask = 0;
};

// The changed records, then the step 0 that ends them.
void write_body_changes(ov_net::codec::Bytes& out, std::span<const BodyChange> changes);
// The removed ids, then the step 0 that ends them.
void write_body_removals(ov_net::codec::Bytes& out, std::span<const std::uint32_t> ids);
// The groups of `record` that differ from `held` (the baseline's record, aged; none for a new being).
std::uint32_t changed_groups(const ov_sim::net::replica::RemoteBodyRecord& record, const ov_sim::net::replica::RemoteBodyRecord* held);
// The whole section body for `now` against `base` (both ascending by id) at `tick_delta` ticks apart.
void write_body_section(ov_net::codec::Bytes& out, std::span<const ov_sim::net::replica::RemoteBodyRecord> base,
                        std::span<const ov_sim::net::replica::RemoteBodyRecord> now, std::uint32_t tick_delta);

}  // namespace ov_host::snapshot
