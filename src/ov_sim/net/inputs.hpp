// This file defines what an online game sends of the player's input each tick and how a host takes it in.
//
// The record: the sticks carry the move axes, the two values the yaw and pitch, and the fourteen flag bits the
// record's flags in its field order (0 sprint, 1 gallop, 2 block, 3 crouch, 4 interact, 5 attack, 6 attack
// pressed, 7 jump, 8 dodge, 9 interact pressed, 10 call horse, 11 sheathe, 12 weapon chosen, 13 confirm). The
// optional fields carry the acts: byte A the weapon slot, the command with its parameters, the 16-bit number the
// waystone to travel to, the choice (0 to 5) the play flow's one-shot choice, the pair the talk (the person and
// the topic asked), byte B the emote. The 64-bit number is the record's `seen_tick`: the
// host tick of the view the player acted on, against which the host judges his swings and shots.
//
// The game sends the record with `ov_app::online::game::send_input`; a host hands each message to
// `take_records` and, before each tick, takes the member's input with `next_input`:
//
//   host, on a message:  take_records(message, member.taken, member.id, member.pending);
//   host, each tick:     next_input(member.pending, member.input);
#pragma once

#include "ov_net/codec/input.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_sim/resources.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace ov_sim::net::inputs {

// The most records a host keeps waiting for one member; past it the two oldest become one.
inline constexpr std::size_t kMaxWaitingInputs = 8;

// The command of a record as the host reads it, in an input message or in an `Act`: the tag and the parameters
// its kind reads (p1 to p3 the bytes, p4 the number; the optional small numbers are a "given" flag byte and a
// value byte: tag 5's p1 and p2, p3 and p4's low byte, tags 16 and 17's p1 bit 0 and p2). A command whose
// fields the host's reader would refuse (and with it the whole message) is none.
std::optional<ov_net::codec::Command> command_of(const ov_sim::resources::PlayerInput& in);

// The record an input message carries for `input` (the player's id stays out: the host knows its sender). A
// command whose tag no kind has travels as none.
ov_net::codec::InputRecord input_record(const ov_sim::resources::PlayerInput& input);
// The input of player `player` a host takes from `record`; axes outside −1..1 are clamped, a yaw or pitch that is
// not a number is 0, the pitch kept within ±1.5 rad.
ov_sim::resources::PlayerInput player_input(const ov_net::codec::InputRecord& record, std::uint32_t player);

// Appends to `waiting` (oldest first) the records of `message` newer than tick `taken`, as inputs of `player`:
// the message's first record is its tick, each next one a tick older, so a record repeated in later messages
// is taken once. `taken` becomes the message's tick when that is newer. Past `kMaxWaitingInputs` the two
// oldest are folded into one.
void take_records(const ov_net::codec::client::Input& message, std::uint32_t& taken, std::uint32_t player,
                  std::deque<ov_sim::resources::PlayerInput>& waiting);

// One input out of two in a row, for a host that applies them in one tick: the held flags, axes and angles
// of `newer`, the presses of both, and each one-shot choice of `newer`, else of `older`.
ov_sim::resources::PlayerInput fold_inputs(const ov_sim::resources::PlayerInput& older,
                                           const ov_sim::resources::PlayerInput& newer);

// The input a host applies on its next tick: the oldest waiting record, or, with none waiting, `input` with
// its presses and one-shot choices spent (a member who sends nothing keeps walking, but does not swing again).
void next_input(std::deque<ov_sim::resources::PlayerInput>& waiting, ov_sim::resources::PlayerInput& input);

}  // namespace ov_sim::net::inputs
