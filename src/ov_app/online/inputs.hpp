// This file defines how an online game sends the player's input each tick: `send_input` keeps the record
// among the session's latest and sends the newest few in one message. The record and how a host takes it in
// are `ov_sim::net::inputs`, which the stand-in's host shares. `online_ticks` is the tick phase of an online
// game: each tick's record is sent, then predicted on the replica with the values the host will read
// (`quantised`), and queued so that each snapshot replays what the host has not taken yet:
//
//   each frame of an online game:  online_ticks(host, online.session, count, make_record);
#pragma once

#include "ov_app/online/session.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/net/inputs.hpp"
#include "ov_sim/resources.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace ov_app::online::game {

// The record's conversions and a host's intake, which the session's tests and the flow call by these names.
using ov_sim::net::inputs::command_of;
using ov_sim::net::inputs::fold_inputs;
using ov_sim::net::inputs::input_record;
using ov_sim::net::inputs::kMaxWaitingInputs;
using ov_sim::net::inputs::next_input;
using ov_sim::net::inputs::player_input;
using ov_sim::net::inputs::take_records;

// Adds the tick's input to the session's latest (newest first, at most 5), raises `input_seq`, and, on a live
// link, sends an input message with the newest four and the replica's last snapshot tick. Nothing is sent
// before the Welcome.
void send_input(session::Session& session, const ov_sim::resources::PlayerInput& input);

// The input of player `player` a host takes from `input`: its record coded as it travels (`scratch` holds the
// bytes) and read back, so the sticks come in steps of 1/127 and the angles as f32; the neutral record of
// `player` when it does not read back.
ov_sim::resources::PlayerInput quantised(const ov_sim::resources::PlayerInput& input, std::uint32_t player,
                                         ov_net::codec::Bytes& scratch);

// The host tick the player acts on: the one whose snapshot the play-out shows the other beings from, the
// earlier of the two it blends between; none before the play-out has an estimate or a snapshot. The host
// judges the record's swings and shots against the beings as they stood then, not where they have gone since
// the snapshot left it.
std::optional<std::uint64_t> shown_tick(const play::sim_host::SimHost& host);

// The ticks below one tick that the accumulator keeps while the client cannot send: the owed time does not
// pile up into a burst of ticks once it can again.
inline constexpr double kHeldBack = 0.0333;

// Runs `count` ticks of an online game on the replica `host` holds, each with the record `make_record(i)`
// (i from 1): the snapshot before the last tick goes to `previous`; each tick is sent (`send_input`) with the
// tick the player saw (`shown_tick`), its
// quantised record queued among the replica's predictions (the newest 120) and stepped, with the display
// offset fading by its factor, and its events appended to the host's; `current` is taken after the last.
// A tick that cannot be sent (the session not live, the host holding the world for a member, the member id
// not known yet or the replica not yet his) ends the loop: the accumulator keeps at most `kHeldBack`, and
// without a tick run the picture stands still (`previous` becomes `current`). Returns the ticks run.
std::uint32_t online_ticks(play::sim_host::SimHost& host, session::Session& session, std::uint32_t count,
                           const std::function<ov_sim::resources::PlayerInput(std::uint32_t)>& make_record);

}  // namespace ov_app::online::game
