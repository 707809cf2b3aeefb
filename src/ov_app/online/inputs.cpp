/*
 * Each tick of the local player is recorded, sent, queued as pending and stepped on the replica.
 * `online_ticks` leads: `send_input` raises `input_seq`, and the pending entry takes that number,
 * so sending has to come before queueing. The time of the play-out in `behind` supplies the tick
 * the player saw.
 */
#include "ov_app/online/inputs.hpp"

#include "ov_app/online/behind.hpp"
#include "ov_base/numeric.hpp"

#include "ov_net/codec/input.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/tick.hpp"
#include "ov_sim/view/client_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ov_app::online::game {

namespace codec = ov_net::codec;
using ov_sim::resources::PlayerInput;

namespace {

// Whether a tick may be sent and predicted now.
bool may_predict(const session::Session& s, const ov_sim::net::replica::Replica* replica) {
  if (s.state != session::SessionState::Live || !s.welcomed) return false;
  if (s.held != 0 && s.holder != 0) return false;  // a member's pause holds the world
  // The ids must agree, as the tick is sent for the session's player but queued and stepped for
  // the replica's.
  return s.own_id != 0 && replica != nullptr && replica->own_id == s.own_id;
}

// The display offset fades a tick; once it is too small to see it is gone, and the next one fades as usual.
void fade_offset(ov_sim::net::replica::Replica& replica) {
  double squared = 0.0;
  for (double& v : replica.offset) {
    v *= replica.offset_decay;
    squared += v * v;
  }
  // The limit is a length of 0.0001. The negated comparison also catches NaN, which would
  // otherwise never fade.
  if (!(squared >= 1e-8)) {
    replica.offset = {0.0, 0.0, 0.0};
    replica.offset_decay = ov_sim::net::replica::kOffsetDecay;
  }
}

}  // namespace

// The rounding comes from a real encode and decode, so the prediction follows the codec without a
// second formula to keep in step.
PlayerInput quantised(const PlayerInput& input, std::uint32_t player, codec::Bytes& scratch) {
  scratch.clear();
  codec::encode_input(input_record(input), scratch);
  codec::Cursor cursor{std::span<const std::uint8_t>(scratch)};
  const codec::Decoded<codec::InputRecord> decoded = codec::decode_input(cursor);
  if (!decoded) return PlayerInput{.player = player};
  return player_input(*decoded, player);
}

std::optional<std::uint64_t> shown_tick(const play::sim_host::SimHost& host) {
  if (!host.catch_up || !host.catch_up->offset_known || host.catch_up->buffer.empty()) return std::nullopt;
  const double target = behind::target_tick(*host.catch_up, host.online_clock);
  // Early on the delay can put the target below tick 0, which has no unsigned value; NaN is turned
  // away too. Otherwise 10.7 becomes 10.
  if (!(target >= 0.0)) return std::nullopt;
  return ov_base::saturating_cast<std::uint64_t>(std::floor(target));
}

std::uint32_t online_ticks(play::sim_host::SimHost& host, session::Session& session, std::uint32_t count,
                           const std::function<PlayerInput(std::uint32_t)>& make_record) {
  std::uint32_t ran = 0;
  for (std::uint32_t i = 1; i <= count; ++i) {
    // With three ticks to run, this captures the state after the second.
    if (i == count) ov_sim::view::client_view(host.sim.world, host.previous);
    const PlayerInput record = make_record(i);
    // The record is made and the time taken before the check below, so a refused tick uses up
    // both.
    host.accumulator -= ov_sim::kTickSeconds;
    ov_sim::net::replica::Replica* replica = ov_sim::replica::get_replica(host.sim.world);
    if (!may_predict(session, replica)) {
      host.accumulator = std::min(host.accumulator, kHeldBack);
      if (ran == 0) {
        host.previous = host.current;
      } else {
        // Ticks already ran in this call, and this way out skips the refresh after the loop.
        ov_sim::view::client_view(host.sim.world, host.current);
      }
      return ran;
    }
    // The prediction keeps present positions: the replica's history is of its own ticks, not the host's.
    PlayerInput sent = record;
    sent.seen_tick = shown_tick(host);
    send_input(session, sent);
    std::vector<ov_sim::net::replica::PendingInput>& pending = replica->pending_inputs;
    // When the queue is full the oldest prediction makes room, so the newest ones remain for
    // replay.
    if (pending.size() >= ov_sim::net::replica::kMaxPendingInputs) pending.erase(pending.begin());
    pending.push_back({session.input_seq, quantised(record, replica->own_id, session.record_bytes)});
    fade_offset(*replica);
    // The step takes the queued, quantised input rather than `record`, so a later replay starts
    // from the same values.
    const ov_sim::StepOutput out = ov_sim::step(host.sim, pending.back().input);
    host.events.insert(host.events.end(), out.events.begin(), out.events.end());
    ++ran;
  }
  if (ran > 0) ov_sim::view::client_view(host.sim.world, host.current);
  return ran;
}

void send_input(session::Session& session, const PlayerInput& input) {
  if (!session.welcomed) return;
  session.inputs.push_front(input_record(input));
  while (session.inputs.size() > session::kMaxInputs) session.inputs.pop_back();
  // The number rises even when the session is not live and nothing goes out, keeping it in step
  // with the stored records.
  session.input_seq += 1;
  if (session.state != session::SessionState::Live || !session.link) return;
  const std::size_t count = std::min(session.inputs.size(), codec::kMaxInputsPerMessage);
  // Messages overlap: at number 10 a batch of four holds the inputs 10, 9, 8 and 7, so an input
  // missing from one message can still arrive with the next. The batch is a member of the session,
  // so its storage is reused.
  session.input_batch.assign(session.inputs.begin(), session.inputs.begin() + static_cast<std::ptrdiff_t>(count));
  session::send(session,
                codec::client::Input{.tick = session.input_seq, .replica = session.last_tick, .records = session.input_batch});
}

}  // namespace ov_app::online::game
