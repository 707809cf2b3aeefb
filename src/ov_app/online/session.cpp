/*
 * Advances one online connection by one step without blocking. The step takes the link out of the
 * session, polls it until it is empty, closed or a handler says stop, and passes each decoded
 * message to an overload that changes session state and queues events. Link closure and the
 * silence limits both lead to the same function, which picks between a retry and the end. Pings
 * run after the drain, and the displayed views are rebuilt last, when the step applied something.
 * Events live until the next step clears them, so the caller has to take them in between.
 */
#include "ov_app/online/session.hpp"

#include "ov_app/online/behind.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/log.hpp"
#include "ov_base/overloaded.hpp"
#include "ov_base/utf8.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/view/client_view.hpp"
#include "ov_sim/view/interpolate.hpp"

#include <algorithm>
#include <bit>
#include <utility>

namespace ov_app::online::session {
namespace {

constexpr std::string_view kTarget = "ov_app::online::session";

using ov_sim::view::EntityView;

// Sets the final state and queues the one event that tells the caller why. The link is left alone
// here; on_link_closed drops it when it closes.
void end_with(Session& session, EndReason reason) {
  session.state = SessionState::Ended;
  session.events.push_back(event::Ended{std::move(reason)});
}

// What the drain does after a message.
enum class Next : std::uint8_t { Go, Stop };

// Visitor built anew for each decoded message. std::visit needs a matching overload for every
// message kind, so a new kind in the codec has to get one here. The handlers take messages by
// non-const reference and move strings out of them, so a message is spent after its visit.
struct Drain {
  play::sim_host::SimHost& host;
  Session& session;
  std::unique_ptr<GameLink>& link;  // the link the drain holds; reset when a renewal drops it
  double now;
  std::size_t frame_size;

  Next operator()(codec::Box<codec::host::Welcome>& boxed) {
    const codec::host::Welcome& welcome = *boxed;
    // Has to be worked out before own_id is overwritten below. It is true when an already welcomed
    // session gets its earlier non-zero id back.
    const bool same_seat = session.welcomed && session.own_id != 0 && session.own_id == welcome.member_id;
    session.welcomed = true;
    session.first_extra.reset();
    // A Welcome gives back the full run of retries, so the next drop waits the shortest delay
    // again.
    session.retries = 0;
    session.renewing = false;
    session.state = SessionState::Live;
    session.game = welcome.settings.code;
    session.resume = welcome.text128;
    // Makes a ping due at once: check_timers, later in this same step, sends it.
    session.next_ping = now;
    const std::uint32_t previous = session.own_id;
    session.own_id = welcome.member_id;
    session.inputs.clear();
    session.held = 0;
    session.events.push_back(event::Welcome{
        .game = welcome.settings.code,
        .world_version = welcome.world_version,
        .text2 = welcome.settings.name,
        .extra = welcome.fixed,
        .options = welcome.rules,
        .player = welcome.member_id,
        .flags = {static_cast<std::uint8_t>(welcome.flag ? 1 : 0), static_cast<std::uint8_t>((welcome.settings.flags >> 1) & 1)},
        .same_seat = same_seat});
    // A new or changed id stops the drain, leaving later messages in the link until the caller has
    // had this event. Snapshots drained before the replica carries the new id would be thrown away
    // by the own_id check in the snapshot handler.
    return previous == 0 || previous != welcome.member_id ? Next::Stop : Next::Go;
  }
  // Reports bit 1 of the flags alone, the same bit the Welcome event carries second: flags 6 gives
  // 1, flags 5 gives 0.
  Next operator()(codec::host::Settings& settings) {
    session.events.push_back(event::SettingsFlag{static_cast<std::uint8_t>((settings.settings.flags >> 1) & 1)});
    return Next::Go;
  }
  Next operator()(codec::host::OptionalId& number) {
    session.events.push_back(event::OptionalId{number.id});
    return Next::Go;
  }
  Next operator()(codec::host::Roster& members) {
    event::Roster roster;
    roster.members.reserve(members.members.size());
    for (codec::host::MemberEntry& entry : members.members) {
      // The low three flag bits become separate bytes: 5 (binary 101) gives 1, 0, 1.
      roster.members.push_back(RosterMember{
          .id = entry.id,
          .name = std::move(entry.name),
          .flags = {static_cast<std::uint8_t>(entry.flags & 1), static_cast<std::uint8_t>((entry.flags >> 1) & 1),
                    static_cast<std::uint8_t>((entry.flags >> 2) & 1)},
          .text = std::move(entry.text),
          .number = entry.number,
          .text2 = std::move(entry.text2)});
    }
    session.events.push_back(std::move(roster));
    return Next::Go;
  }
  Next operator()(codec::host::SnapshotPart& part) {
    // Counts the whole message, before the state check, so parts that are then ignored are
    // included.
    session.snapshot_bytes += frame_size;
    if (session.state != SessionState::Live) return Next::Go;
    const std::optional<ov_net::parts::Joined> joined = session.parts.accept(part);
    if (!joined || !host.catch_up) return Next::Go;
    ov_sim::net::replica::Replica* replica = ov_sim::replica::get_replica(host.sim.world);
    // The snapshot is applied only if the replica was set up for the id the host gave this
    // session; otherwise it is dropped.
    if (replica == nullptr || session.own_id == 0 || session.own_id != replica->own_id) return Next::Go;
    const std::uint8_t result =
        ov_sim::net::replica::apply_snapshot(host.sim, joined->number, joined->second, joined->third, joined->bytes);
    if (result != ov_sim::net::replica::kApplied) return Next::Go;
    session.snapshots_applied += 1;
    session.last_tick = joined->number;
    // A hold ends with the first applied snapshot newer than the one known when the hold was last
    // announced. With hold_tick 120, snapshot 120 leaves it in place and 121 clears it and reports
    // the change once.
    if (joined->number > session.hold_tick && session.held == 1) {
      session.held = 0;
      session.events.push_back(event::Held{0, 0});
    }
    behind::push(host, host.sim.world, joined->number);
    return Next::Go;
  }
  Next operator()(codec::host::Pong& pong) {
    auto& pings = session.pings;
    const auto at = std::find_if(pings.begin(), pings.end(), [&](const PendingPing& p) { return p.id == pong.number; });
    if (at == pings.end()) return Next::Go;
    const double sample = now - at->sent;
    // Older pings go together with the answered one, so a late pong for any of them finds no entry
    // and is ignored.
    pings.erase(pings.begin(), at + 1);
    // The first sample is taken whole, later ones move the value by a quarter of the difference:
    // 0.100 with a sample of 0.200 becomes 0.125.
    session.rtt = session.rtt_known ? session.rtt + (sample - session.rtt) * 0.25 : sample;
    session.rtt_known = true;
    return Next::Go;
  }
  Next operator()(codec::host::Refused& refused) {
    // After a Welcome, these two kinds ask the caller for a renewal instead of ending. The
    // renewing flag stays set until the next Welcome, so a second such refusal in between ends the
    // session.
    if ((refused.kind == 0 || refused.kind == 9) && session.welcomed && !session.renewing) {
      session.renewing = true;
      if (link) {
        link->close(1000, "renew");
        // Resets the step's own link variable through the reference, so the drain loop ends and no
        // link is put back into the session.
        link.reset();
      }
      session.state = SessionState::Renewing;
      session.events.push_back(event::Renew{session.game});
      return Next::Stop;
    }
    if (refused.kind == 5) {
      end_with(session, end::Outdated{refused.number, refused.kind});
    } else {
      end_with(session, end::Refused{refused.text, refused.number, refused.kind});
    }
    return Next::Stop;
  }
  Next operator()(codec::host::Removed& removed) {
    end_with(session, end::Removed{std::move(removed.text), removed.choice});
    return Next::Stop;
  }
  Next operator()(codec::host::Vote& vote) {
    session.events.push_back(event::Vote{std::move(vote.group)});
    return Next::Go;
  }
  Next operator()(codec::host::Closed& closed) {
    end_with(session, end::Closed{std::move(closed.text), closed.kind, closed.on});
    return Next::Stop;
  }
  Next operator()(codec::host::Notice& notice) {
    session.events.push_back(event::Notice{std::move(notice.text)});
    return Next::Go;
  }
  Next operator()(codec::host::Chat& chat) {
    event::Chat out{.sender = chat.sender, .name = std::move(chat.name), .body = std::string()};
    if (auto* text = std::get_if<std::string>(&chat.body)) {
      out.body = std::move(*text);
    } else {
      out.body = std::get<codec::host::QuickBody>(chat.body).index;
    }
    session.events.push_back(std::move(out));
    return Next::Go;
  }
  Next operator()(codec::host::Text& text) {
    session.events.push_back(event::Text{std::move(text.text)});
    return Next::Go;
  }
  Next operator()(codec::host::Options& rules) {
    session.events.push_back(event::Options{rules.rules});
    return Next::Go;
  }
  Next operator()(codec::host::Held& held) {
    const std::uint32_t id = held.member ? held.member->id : 0;
    // Repeated announcements with the same holder queue no event but still move hold_tick forward
    // below. Id 0 means the message named no member.
    if (session.held != 1 || session.holder != id) session.events.push_back(event::Held{1, id});
    session.held = 1;
    session.holder = id;
    session.hold_tick = std::max(session.hold_tick, session.last_tick);
    return Next::Go;
  }
  Next operator()(codec::host::PauseCooldown& cooldown) {
    // The bits are reinterpreted, not converted: 0x40A00000 becomes 5.0 seconds.
    session.events.push_back(event::PauseCooldown{std::bit_cast<float>(cooldown.seconds_bits)});
    return Next::Go;
  }
  Next operator()(codec::host::AwayTooLong&) {
    end_with(session, end::AwayTooLong{});
    return Next::Stop;
  }
  Next operator()(codec::host::Voice& voice) {
    // When the list is full the new frame is dropped and the older ones stay. The arrival time is
    // that of this step, not of the network.
    if (session.voice_in.size() < kMaxVoiceFrames) {
      session.voice_in.push_back(VoiceFrame{std::move(voice.frame), now, voice.speaker, voice.sequence});
    }
    return Next::Go;
  }
};

}  // namespace

Session::Session(std::string game_text, codec::Secret pass_text) : game(std::move(game_text)), pass(std::move(pass_text)) {
  input_batch.reserve(codec::kMaxInputsPerMessage);
}

void tick_session(play::sim_host::SimHost& host, Session& session, double now) {
  session.events.clear();
  // The session holds no link while draining, so send would do nothing if called from a handler.
  std::unique_ptr<GameLink> link = std::move(session.link);
  std::optional<std::pair<std::uint16_t, std::string>> closed;
  bool applied = false;
  if (host.catch_up) host.catch_up->applied = false;
  if (link) {
    while (link) {
      std::optional<LinkEvent> polled = link->poll();
      if (!polled) break;
      if (const auto* opened = std::get_if<LinkEvent::Opened>(&polled->value)) {
        session.link_kind = link->kind();
        ov_base::log(ov_base::LogLevel::Info, kTarget, "online: connected over {}",
                     ov_platform::net::name(opened->transport));
        continue;
      }
      if (auto* shut = std::get_if<LinkEvent::Closed>(&polled->value)) {
        // Kept for after the loop: on_link_closed needs the link back in the session to close and
        // drop it.
        closed.emplace(shut->code, std::move(shut->reason));
        break;
      }
      auto& message = std::get<LinkEvent::Message>(polled->value);
      // Set before decoding, so a message that can't be decoded still counts as a sign of life.
      session.last_receive = now;
      auto decoded = codec::decode_message(message.bytes, message.lane);
      if (!decoded) continue;
      Drain drain{host, session, link, now, message.bytes.size()};
      if (std::visit(drain, *decoded) == Next::Stop) break;
    }
    if (link) {
      if (session.link_kind == kKindUnknown) session.link_kind = link->kind();
      session.link = std::move(link);
    }
    if (closed) on_link_closed(session, closed->first, closed->second, now);
  }
  // Runs after the drain, so messages that waited through a long frame are counted before silence
  // is judged.
  check_timers(session, now);
  applied = host.catch_up && host.catch_up->applied;
  if (applied) {
    host.catch_up->applied = false;
    ov_sim::view::client_view(host.sim.world, host.current);
    // The displayed list is the replica's beings, not only the player's own: the others' records are then
    // played out from the buffer, and a being the replica no longer holds is no longer shown.
    play::sim_host::build_views(host, play::sim_host::Blend::Own);
    // Works on the views just built, so it has to follow build_views.
    behind::sample(host, host.online_clock, host.views, host.player,
                   play::sim_host::ridden_of(host.views, host.player));
  }
}

// Reached both from a real close and from check_timers, which passes code 1006. Codes 4001 to 4006
// end the session without a retry, and a session that has already ended keeps its first reason.
void on_link_closed(Session& session, std::uint16_t code, std::string_view reason, double now) {
  if (session.link) {
    session.link->close(1000, "again");
    session.link.reset();
  }
  if (session.state == SessionState::Ended) return;
  // The reason is the host's text.
  if (code >= 4001 && code <= 4006) {
    ov_base::log(ov_base::LogLevel::Info, kTarget, "online: closed {} {}", code, ov_base::escape_controls(reason));
  } else if (session.retries < kMaxRetries) {
    // Queued when leaving Live, so failed attempts that follow one drop don't report it again.
    if (session.state == SessionState::Live && session.welcomed) session.events.push_back(event::Reconnecting{});
    ov_base::log(ov_base::LogLevel::Info, kTarget, "online: dropped ({} {}), trying again", code,
                 ov_base::escape_controls(reason));
    session.state = SessionState::Retry;
    // The check above keeps the index in range. A first drop at 10.0 allows a new attempt from
    // 10.3; another without a Welcome between waits 0.7. After seven retries the next drop ends
    // the session.
    session.state_time = now + kRetryDelays[session.retries];
    session.retries += 1;
    return;
  }
  end_with(session, end::LinkLost{});
}

void check_timers(Session& session, double now) {
  if (session.state == SessionState::Connecting) {
    // A session that was welcomed before gets 6 seconds for its new Welcome, a first join 90.
    const double limit = session.welcomed ? kWelcomeAgain : kFirstWelcome;
    if (now - session.state_time > limit) on_link_closed(session, 1006, "no welcome", now);
    return;
  }
  if (session.state != SessionState::Live) return;
  if (now - session.last_receive > kSilence) {
    on_link_closed(session, 1006, "silent", now);
    return;
  }
  if (now < session.next_ping) return;
  // Counted from now rather than from the missed time, so a long frame causes one ping, not a
  // burst.
  session.next_ping = now + kPingEvery;
  const std::uint32_t id = session.next_ping_id++;
  if (session.pings.size() >= kMaxPings) session.pings.pop_front();
  session.pings.push_back({id, now});
  send(session, codec::client::Ping{id});
}

// Without a link the message is lost, not queued. Clearing the shared buffer keeps its capacity
// for the next message.
void send(Session& session, const codec::ClientMessage& message) {
  if (!session.link) return;
  session.out.clear();
  codec::encode_message(message, session.out);
  session.link->send(codec::lane_of(message), session.out);
}

}  // namespace ov_app::online::session
