/*
 * Carries a join from its pass request to the end of the online game. In each frame `online_step`
 * advances the clock, takes the pass answer if it is there, opens a link when one is due, ticks
 * the session and sorts the session's events into the online state. The order lets a renewed pass
 * open a link and send its Hello in the frame it arrives. A renewal runs the same path again: the
 * Renew event starts a pass request, and its answer sets the session to Open. Once `end_reason` is
 * set, no further link is opened.
 */
#include "ov_app/online/state.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/overloaded.hpp"
#include "ov_platform/net/wt.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace ov_app::online::game {
namespace {

using session::SessionState;
namespace end = session::end;
namespace event = session::event;

// Polled once a frame; returns at once while no request is out or its answer hasn't come.
void take_pass_answer(OnlineState& online) {
  if (!online.pass_request) return;
  std::optional<account::WebResult> result = online.pass_request->take();
  if (!result) return;
  // Cleared before the answer is judged, whatever it says: `open_link` opens nothing while a
  // request stands, and each answer is used once.
  online.pass_request.reset();
  account::Decoded<PassAnswer> answer = take_pass(std::move(*result));
  session::Session& s = online.session;
  if (!answer) {
    if (!s.welcomed) {
      // Before any Welcome the player is still joining, so the refusal itself is the reason.
      // `end_text` has no sentence of its own for 13 and shows this message as it is.
      online.end_reason = end::Refused{std::string(refusal_message(answer.error().error)), std::nullopt, 13};
    } else if (s.state != SessionState::Ended) {
      // After a Welcome a failed renewal counts as a lost connection. A session that has already
      // ended keeps the reason it has.
      s.state = SessionState::Ended;
      online.end_reason = end::LinkLost{};
    }
    return;
  }
  if (s.welcomed) {
    if (s.state != SessionState::Renewing) return;  // a stray pass
    // The session is kept, with its code and welcomed mark, and only the pass is new. The resume
    // token goes, so the next Hello carries none.
    s.pass = std::move(answer->pass);
    s.resume.reset();
    s.state = SessionState::Open;
    return;
  }
  const auto* code = std::get_if<target::Code>(&online.target);
  // Before any Welcome the session is replaced whole. Only a code target names a game; the others
  // send an empty code in the Hello.
  s = session::Session(code ? code->code : std::string(), std::move(answer->pass));
  if (const auto* waves = std::get_if<target::Waves>(&online.target)) {
    // Has to follow the assignment above, which would wipe it; `open_link` sends it as the Hello's
    // world.
    s.first_extra = codec::client::WorldSetup{.name = waves->name, .byte = waves->byte, .rules = waves->setup};
  }
}

void open_link(OnlineState& online, const LinkOpener& opener) {
  session::Session& s = online.session;
  if (online.pass_request || online.end_reason) return;
  // An open session is due at once, a retry when its time has come: with `state_time` 12.3, the
  // first frame whose clock is at least 12.3.
  const bool due = s.state == SessionState::Open || (s.state == SessionState::Retry && s.state_time <= online.clock);
  if (!due) return;
  std::unique_ptr<GameLink> link = opener(online.servers);
  if (s.link) s.link->close(1000, "again");
  s.link = std::move(link);
  // Nothing collected from the old link may mix with what the new one brings.
  s.parts = ov_net::parts::Parts();
  s.link_kind = kKindUnknown;
  s.state = SessionState::Connecting;
  // The wait for the Welcome counts from here. Without this line it would count from an older
  // time, such as the moment the retry fell due.
  s.state_time = online.clock;
  s.last_receive = online.clock;
  session::send(s, codec::client::Hello{.version = codec::kProtocolVersion, .first_text = s.game, .pass = s.pass,
                                        .text128 = s.resume, .world = s.first_extra});
}

}  // namespace

// The session is a placeholder without code or pass until `take_pass_answer` replaces it; the
// pending request keeps `open_link` from using it.
OnlineState::OnlineState(GameServers servers_in, std::string knight, JoinTarget target_in)
    : session("", codec::Secret()),
      servers(std::move(servers_in)),
      knight_id(std::move(knight)),
      target(std::move(target_in)) {}

LinkOpener platform_links() {
  return [](const GameServers& servers) {
    return wrap_link(ov_platform::net::Link::open(servers.transport, servers.hashes, servers.socket));
  };
}

LinkOpener platform_links(ov_platform::net::TlsSettings tls) {
  return [tls = std::move(tls)](const GameServers& servers) {
    ov_platform::net::LinkSettings settings;
    // Copied, not moved: the opener is called again for each attempt and must keep its settings.
    settings.tls = tls;
    // Both transports trust the same roots (the WebTransport attempt has settings of its own).
    ov_platform::net::wt::WtSettings wt;
    wt.tls = tls;
    settings.start_wt = servers.transport.empty() ? ov_platform::net::no_webtransport()
                                                  : ov_platform::net::wt::webtransport(std::move(wt));
    return wrap_link(ov_platform::net::Link::open(servers.transport, servers.hashes, servers.socket, settings));
  };
}

account::Pending<account::WebResult> request_target_pass(const account::Api& api, std::string_view knight_id,
                                                         const JoinTarget& target) {
  return std::visit(ov_base::Overloaded{
                        [&](const target::World& world) {
                          return request_pass(api, knight_id, PassKind::World, world.id, std::nullopt);
                        },
                        [&](const target::Waves&) {
                          // Neither a world nor a code goes with this kind; the waves' setup
                          // follows later in the Hello.
                          return request_pass(api, knight_id, PassKind::Waves, std::nullopt, std::nullopt);
                        },
                        [&](const target::Code& code) {
                          return request_pass(api, knight_id, PassKind::Code, std::nullopt, code.code);
                        },
                    },
                    target);
}

std::unique_ptr<OnlineState> new_online_state(const account::Api& api, std::string knight_id, JoinTarget target,
                                              GameServers servers) {
  auto online = std::make_unique<OnlineState>(std::move(servers), std::move(knight_id), std::move(target));
  // Reads the members, since the parameters of the same names were moved from in the line above.
  online->pass_request = request_target_pass(api, online->knight_id, online->target);
  return online;
}

void online_step(OnlineState& online, play::sim_host::SimHost& host, double dt, const LinkOpener& opener,
                 const account::Api& api) {
  // Comes first, so the retry times, the session step and the notices of this frame all use the
  // same clock.
  online.clock += dt;
  take_pass_answer(online);
  open_link(online, opener);
  session::tick_session(host, online.session, online.clock);
  apply_to_state(online, api);
}

void apply_to_state(OnlineState& online, const account::Api& api) {
  session::Session& s = online.session;
  online.event_buffer.clear();
  // Leaves the session an empty list, so a handler below can add an event to it while the loop
  // runs over the buffer.
  std::swap(online.event_buffer, s.events);
  auto apply = [&](session::SessionEvent& e) {
    std::visit(ov_base::Overloaded{
                   [&](event::Welcome& w) {
                     online.welcome = w;
                     // A new connection has been told neither the pause wish nor the voice mode,
                     // so both go back to "nothing sent yet".
                     online.last_pause_wish = {2, 0};
                     online.voice_mode_sent = 255;
                   },
                   [&](event::Roster& r) {
                     online.members = r.members;
                     if (s.own_id != 0 && online.welcome) {
                       // The Welcome's host mark is worked out anew from each roster, so it
                       // follows a change of host. A roster without the own id clears it.
                       const bool host = std::ranges::any_of(online.members, [&](const session::RosterMember& m) {
                         return m.id == s.own_id && (m.flags[0] & 1) != 0;
                       });
                       online.welcome->flags[0] = host ? 1 : 0;
                     }
                   },
                   [&](event::Vote& v) { online.vote = v.vote; },
                   [&](event::PauseCooldown& p) { online.pause_cooldown_end = p.seconds + online.clock; },
                   [&](event::Options& o) {
                     if (online.welcome) online.welcome->options = o.options;
                   },
                   [&](event::SettingsFlag& f) {
                     if (online.welcome) online.welcome->flags[1] = f.flag;
                   },
                   [&](event::Notice& n) {
                     // Makes room before the push, so the list doesn't grow past the limit: at 64
                     // the oldest goes and the new one is the 64th.
                     if (online.notices.size() >= kMaxNotices) online.notices.pop_front();
                     online.notices.push_back({n.text, online.clock});
                   },
                   [&](event::Renew& r) {
                     if (!online.knight_id.empty()) {
                       // Asks by code whatever the first target was, because the running game is
                       // known by its code now.
                       online.pass_request = request_pass(api, online.knight_id, PassKind::Code, std::nullopt, r.game);
                     } else if (s.state != SessionState::Ended) {
                       // Without a knight no pass can be asked for, so the session ends here. The
                       // event goes to the session's list and the loop below turns it into the end
                       // reason.
                       s.state = SessionState::Ended;
                       s.events.push_back(event::Ended{end::LinkLost{}});
                     }
                   },
                   [&](event::Ended& ended) { online.end_reason = ended.reason; },
                   [](auto&) {},
               },
               e);
  };
  for (session::SessionEvent& e : online.event_buffer) apply(e);
  // What the pass itself queued goes to the end of the buffer; an end among it is the end reason too.
  for (session::SessionEvent& e : s.events) {
    if (const auto* ended = std::get_if<event::Ended>(&e)) online.end_reason = ended->reason;
    online.event_buffer.push_back(std::move(e));
  }
  // What is left are moved-from events; they must not be applied again next frame.
  s.events.clear();
}

std::string end_text(const session::EndReason& reason) {
  return std::visit(
      ov_base::Overloaded{
          [](const end::Refused& r) -> std::string {
            // For codes 0 and 1 the sentence is fixed and the host's text is not shown.
            if (r.code == 0) return "There’s no game with that code running.";
            if (r.code == 1) return "That game is full right now.";
            if (r.code == 10 || r.code == 11) {
              // With the text "Too many tries." and 30 seconds this reads "Too many tries. Try
              // again in 30 s."; without seconds the text stands alone.
              return r.seconds ? fmt::format("{} Try again in {} s.", r.text, *r.seconds) : r.text;
            }
            return r.text.empty() ? "The game couldn’t be joined." : r.text;
          },
          [](const end::Removed& r) -> std::string {
            // Only 0 and 2 have a sentence of their own; another value or none gets the general
            // one.
            std::string text = r.byte == std::optional<std::uint8_t>(0) ? "The host removed you from the game."
                               : r.byte == std::optional<std::uint8_t>(2)
                                   ? "The other players voted you out of the game."
                                   : "You were removed from the game.";
            if (r.text && !r.text->empty()) text += " " + *r.text;
            return text;
          },
          [](const end::Closed& c) -> std::string {
            static constexpr std::string_view kKinds[] = {"The host ended the game.", "The server is restarting.",
                                                          "The game was closed.", "The game is over."};
            // A kind past the table takes the last sentence instead of reading beyond it: 7
            // becomes 3, "The game is over."
            std::string text(kKinds[std::min<std::size_t>(c.kind, 3)]);
            if (c.text && !c.text->empty()) text += " " + *c.text;
            if (c.flag) text += " Everything was saved.";
            return text;
          },
          [](const end::AwayTooLong&) -> std::string { return "You were away too long and left the game."; },
          [](const end::LinkLost&) -> std::string { return "The connection to the game was lost."; },
          [](const end::Outdated&) -> std::string {
            return "This game is newer than your copy: update Ombrevel to join.";
          },
      },
      reason);
}

std::optional<std::string> chat_text(const session::event::Chat& chat) {
  if (const auto* text = std::get_if<std::string>(&chat.body)) {
    if (text->empty()) return std::nullopt;
    return *text;
  }
  const std::uint8_t index = std::get<std::uint8_t>(chat.body);
  // The index comes from the message, so it is checked before the lookup; one equal to the table's
  // size is already outside.
  if (index >= codec::kQuickMessages.size()) return std::nullopt;
  return std::string(codec::kQuickMessages[index]);
}

}  // namespace ov_app::online::game
