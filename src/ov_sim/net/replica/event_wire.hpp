// This file defines how the replica reads the snapshot's events section (tag 21): the server's events of the
// ticks after the client's last applied snapshot, grouped by tick, each entry the event's log kind and its
// fields in a fixed order with no length, so that an unknown kind cannot be skipped. `read_event` turns one
// entry into the same `ov_sim::events::Event` record that the simulation's own systems log;
// `decode_events_section` reads the whole section into `Replica::events`, which the application hands to the
// replica world's log after the snapshot has been written (replica.cpp).
//
// The section, after its tag:
//
//   age    u32 varint; 0 ends the section; else the group's events were raised at tick (snapshot tick - age + 1)
//   count  u32 varint, at most 65536
//   count entries: the kind (u64 varint, below 105), then the kind's fields
//   ... more groups, in any order ...
//
// Field encodings: ids are u32 varints that must not be 0; u32 values are varints; floats are 4-byte
// little-endian singles, widened to f64; bools, choices and presence bytes one byte each; enumerations
// varints; texts a length (at most 4096) and UTF-8; lists a count (at most 256) and their elements. The
// per-kind field lists and which field of each event type they fill are tabled in docs/events_wire.md.
//
// Traps:
// - Kinds 57 and 78 have no fields: the kind alone is the entry.
// - Kind 50's first presence byte fails with `BadTag`, not `BadValue`.
// - A group no newer than `last_tick` is read in full and dropped: a fault in it still fails the snapshot.
// - Kinds 1-4, 6-8, 14, 26-30 and 43 raised by the local player are dropped: the replica predicted them.
#pragma once

#include "ov_net/codec/decode_error.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_sim/events.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim::net::replica {

struct Replica;

// The section's limits.
inline constexpr std::uint32_t kMaxEventsPerGroup = 65536;
inline constexpr std::uint32_t kMaxEventText = 4096;
inline constexpr std::uint32_t kMaxEventList = 256;

// The event types only the server raises (the program has no system of its own for them); the replica logs
// them as they arrive.

// A player is back in the fight.
struct BackInFight {
  static constexpr std::uint8_t kKind = 55;
  std::uint32_t player = 0;
  friend bool operator==(const BackInFight&, const BackInFight&) = default;
};

// A signal of the server's that carries nothing but its kind.
struct EmptySignal {
  static constexpr std::uint8_t kKind = 57;
  friend bool operator==(const EmptySignal&, const EmptySignal&) = default;
};

// Bells rang at a point: two leading values, the point, two trailing values, as the server sends them.
struct BellsRung {
  static constexpr std::uint8_t kKind = 83;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint32_t third = 0;
  std::uint32_t fourth = 0;
  friend bool operator==(const BellsRung&, const BellsRung&) = default;
};

// Whether events of `kind` whose first id is the local player are dropped from a snapshot: the replica's own
// prediction already raised them.
bool is_predicted_kind(std::uint8_t kind);

// Reads one entry (kind and fields) at `c`. On success the cursor stands behind it; on a fault nothing the
// entry built is kept and the cursor is of no further use.
ov_net::codec::Decoded<events::Event> read_event(ov_net::codec::Cursor& c);

// Reads the events section's body (after its tag) of the snapshot of tick `tick` and appends the events of
// ticks after `replica.last_tick` to `replica.events`, in wire order, leaving out the local player's
// predicted ones. The first fault ends the read; what was appended then is thrown away by the caller.
ov_net::codec::Decoded<void> decode_events_section(ov_net::codec::Cursor& c, std::uint32_t tick, Replica& replica);

// The title texts an event may carry: "Wanderer", the empty text, then the title table in order. A text
// equal to one of them is given as the table's own view; any other is none.
std::optional<std::string_view> find_title(std::string_view text);

}  // namespace ov_sim::net::replica
