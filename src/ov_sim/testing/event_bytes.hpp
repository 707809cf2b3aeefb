// This file defines `event_bytes`, an event's entry in the snapshot's events section, written as the host's
// writer writes it (its kind, then its fields through the descriptions of net/replica/event_fields.hpp), for
// the tests that pin what the systems raise by its bytes without the host. Its tests hold it to the entries
// the host's writer wrote (kept in recorded_snapshots.inc), whose own test checks the writer still writes
// them byte for byte.
//
//   event_bytes(written, event);   // appends the entry
#pragma once

#include "ov_net/codec/write.hpp"
#include "ov_sim/events.hpp"

namespace ov_sim::testing {

// Appends one entry: the event's kind and its fields.
void event_bytes(ov_net::codec::Bytes& out, const events::Event& event);

}  // namespace ov_sim::testing
