// This file defines the test-only writer of the snapshot's events section (net/replica/event_wire.hpp reads
// it; the program never writes it), and `HostEvents`, the record of a host's events by tick that the snapshot
// writer sends from. Each entry is written by the replica's own entry writer (`ov_sim::net::replica::write_event`,
// net/replica/event_writer.hpp), which walks the same field descriptions as the reader.
//
//   HostEvents& kept = ov_host::snapshot::keep_host_events(host.world);   // once, on the host
//   const ov_sim::StepOutput& out = ov_sim::step(host, input);
//   kept.record(tick_of_the_step, out.events);                          // after every host step
//   ... SnapshotWriter::write adds section 21: the kept events of the ticks after the base tick ...
//
// Traps:
// - The entries are written as the wire can hold them, not as the reader accepts them (event_writer.hpp): a
//   value past its wire bound goes as it is, and the reader refuses the snapshot.
// - The section is written only when the host world holds `HostEvents`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/events.hpp"

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace ov_host::snapshot {

// One group of the section: the events raised at one tick.
struct EventGroup {
  std::uint32_t tick = 0;
  std::span<const ov_sim::events::Event> events;
};

// Appends the section's body (no tag) for the snapshot of tick `snapshot_tick`: each group's age and count
// and entries, then the closing 0. Groups after `snapshot_tick` are left out.
void write_event_groups(ov_net::codec::Bytes& out, std::uint32_t snapshot_tick, std::span<const EventGroup> groups);

// A host's events by tick (a resource of the host world, test-only). Keeps the last 256 ticks.
struct HostEvents {
  struct Tick {
    std::uint32_t tick = 0;
    std::vector<ov_sim::events::Event> events;
  };
  std::deque<Tick> ticks;

  // Keeps a copy of `raised`, the events of the step that ended at `tick`.
  void record(std::uint32_t tick, std::span<const ov_sim::events::Event> raised);
  // Drops the events of `tick` and before: the client has them.
  void forget_through(std::uint32_t tick);
};

// Inserts an empty `HostEvents` into `host` when it has none; returns it.
HostEvents& keep_host_events(ov_ecs::World& host);

// Appends section 21 (tag and body) for the snapshot of tick `snapshot_tick`: the events `host`'s
// `HostEvents` kept for the ticks after `after_tick` up to `snapshot_tick`. Writes nothing when the host keeps
// none.
void write_events_section(ov_net::codec::Bytes& out, const ov_ecs::World& host, std::uint32_t snapshot_tick,
                          std::uint32_t after_tick);

}  // namespace ov_host::snapshot
