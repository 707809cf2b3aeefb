// This file defines `write_event`, the writer of one entry of the snapshot's events section: the event's kind,
// then its fields through the descriptions of event_fields.hpp, which the reader (event_wire.hpp) walks too. The
// host's section writer (ov_host/snapshot/event_section_writer.hpp) writes every entry through it, and the
// simulation's digests hash what the systems raise in the same bytes without the host.
//
//   ov_net::codec::Bytes written;
//   write_event(written, event);   // appends the entry
//
// Traps:
// - It writes what the wire can hold, not what the reader accepts: a flag byte other than 0 goes as 1 (the
//   wire's bool), and a value past its wire bound (a choice, an enumeration, a list over 256) is written as it
//   is, so the reader refuses it.
// - Kinds 26 and 85 are also written from the program's second type of the kind (a horse's jump, the heed's
//   lowered standing), with the fields of the first; the reader gives back the first.
// - An event of a kind with no wire form stops the program.
#pragma once

#include "ov_net/codec/write.hpp"
#include "ov_sim/events.hpp"

namespace ov_sim::net::replica {

// Appends one entry: the event's kind and its fields.
void write_event(ov_net::codec::Bytes& out, const events::Event& event);

}  // namespace ov_sim::net::replica
