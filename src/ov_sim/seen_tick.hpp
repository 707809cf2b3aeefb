// This file defines where the `seen_tick` of a player's input record comes from: the tick of the view the
// local player acted on, and the tick a remote player's input record names on the wire. The play flow (local
// game) and the host (remote players) set it on each `resources::PlayerInput` before `step`, and the shot and
// swing systems judge that player's hits against the targets as they stood at that tick.
//
//   input.seen_tick = ov_sim::view_seen_tick(shown);            // the snapshot the frame was drawn from
//   remote.seen_tick = ov_sim::remote_seen_tick(record);        // a record of a client's `Input` message
#pragma once

#include "ov_net/codec/input.hpp"
#include "ov_sim/view/client_view.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim {

// The tick the player saw in `shown`: its clock's ticks; none for a view with a negative tick (never filled
// from a world).
std::optional<std::uint64_t> view_seen_tick(const view::ClientView& shown);

// The tick a remote player's input record names: the record's 64-bit number, the one optional u64 of both the
// wire record and the simulation's input record.
std::optional<std::uint64_t> remote_seen_tick(const ov_net::codec::InputRecord& record);

}  // namespace ov_sim
