// This file defines what an online game sends of the player's input each tick: the conversion between the
// simulation's `PlayerInput` and the network coding's `InputRecord` (the sticks carry the move axes, the two
// values the yaw and pitch, the flag bits 0, 1, 3, 7 and 8 sprint, gallop, crouch, jump and dodge), and
// `send_input`, which keeps the record among the session's latest and sends the newest few in one message.
//
//   each tick of an online game:  send_input(online.session, tick_record(...));
#pragma once

#include "ov_app/online/session.hpp"
#include "ov_net/codec/input.hpp"
#include "ov_sim/resources.hpp"

#include <cstdint>

namespace ov_app::online::game {

// The record an input message carries for `input` (the player's id stays out: the host knows its sender).
ov_net::codec::InputRecord input_record(const ov_sim::resources::PlayerInput& input);
// The input of player `player` a host takes from `record`; axes outside −1..1 are clamped, a yaw or pitch that is
// not a number is 0, the pitch kept within ±1.5 rad.
ov_sim::resources::PlayerInput player_input(const ov_net::codec::InputRecord& record, std::uint32_t player);

// Adds the tick's input to the session's latest (newest first, at most 5), raises `input_seq`, and, on a live
// link, sends an input message with the newest four and the replica's last snapshot tick. Nothing is sent
// before the Welcome.
void send_input(session::Session& session, const ov_sim::resources::PlayerInput& input);

}  // namespace ov_app::online::game
