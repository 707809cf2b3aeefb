// This file defines how an online game sends the player's input each tick: `send_input` keeps the record
// among the session's latest and sends the newest few in one message. The record and how a host takes it in
// are `ov_sim::net::inputs`, which the stand-in's host shares:
//
//   each tick of an online game:  send_input(online.session, tick_record(...));
#pragma once

#include "ov_app/online/session.hpp"
#include "ov_sim/net/inputs.hpp"
#include "ov_sim/resources.hpp"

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

}  // namespace ov_app::online::game
