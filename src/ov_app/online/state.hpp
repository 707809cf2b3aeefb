// This file defines the application's online record, `OnlineState`, from the start of a join until the online
// game ends, and the core of the per-frame step that carries it: the pass answer, the link opened and reopened
// with the Hello, the session step, and the first pass over the session's events (what the online state
// keeps of them: the welcome, the roster, the vote, notices, renewals, the end). The pass over the play world
// (party, HUD feed, chat, bubbles) and the end of the game belong to the game step around it.
//
//   OnlineState online = new_online_state(api, knight, target, servers);   // the pass request goes out
//   each frame:  online_step(online, host, dt, open_link, api);  then the game applies `online.event_buffer`
//
// Neither the pass nor a token is ever logged.
#pragma once

#include "ov_app/account/requests.hpp"
#include "ov_app/online/pass.hpp"
#include "ov_app/online/servers.hpp"
#include "ov_app/online/session.hpp"
#include "ov_app/online/upkeep.hpp"
#include "ov_sim/net/game_rules.hpp"
#include "ov_sim/options.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::online::game {

namespace codec = ov_net::codec;

// The most host notices kept; a host could send one a frame.
inline constexpr std::size_t kMaxNotices = 64;

struct Notice {
  std::string text;
  double clock = 0.0;
};

struct OnlineState {
  OnlineState(GameServers servers, std::string knight_id, JoinTarget target);

  session::Session session;
  NetStats stats;
  GameServers servers;
  std::string knight_id;
  std::vector<session::RosterMember> members;
  std::deque<Notice> notices;  // the newest kMaxNotices, oldest first
  std::vector<session::SessionEvent> event_buffer;  // this frame's events
  std::optional<session::event::Welcome> welcome;
  std::optional<codec::host::IdGroup> vote;
  JoinTarget target;
  std::optional<session::EndReason> end_reason;
  std::optional<account::Pending<account::WebResult>> pass_request;
  double pause_cooldown_end = 0.0;
  double clock = 0.0;
  // The wipe timer of the everyone-has-fallen rule (hud/status.hpp): the clock at the last frame whose
  // simulation step raised the party-down event; none while the party stands. It ends with the online game.
  std::optional<double> wipe_timer;
  std::array<std::uint8_t, 2> last_pause_wish{2, 0};  // 2: nothing sent yet
  std::uint8_t voice_mode_sent = 255;  // the voice mode announced on this connection; 255: none yet
  std::uint8_t link_copied = 0;
};

// Opens the link for an attempt; the game's starts WebTransport and falls back to the WebSocket.
using LinkOpener = std::function<std::unique_ptr<GameLink>(const GameServers& servers)>;
LinkOpener platform_links();
// The same, checking both transports' certificates with `tls` (a stand-in's root among the usual ones); servers
// without a WebTransport address go to the WebSocket at once.
LinkOpener platform_links(ov_platform::net::TlsSettings tls);

// The pass request's kind and arguments for a target.
account::Pending<account::WebResult> request_target_pass(const account::Api& api, std::string_view knight_id,
                                                         const JoinTarget& target);

// A join: the online state with an empty session and the pass request in flight.
std::unique_ptr<OnlineState> new_online_state(const account::Api& api, std::string knight_id, JoinTarget target,
                                              GameServers servers);

// One frame up to the game's pass: the clock, the pass answer, the link, the session step and the first pass
// over its events, which end in `event_buffer`.
void online_step(OnlineState& online, play::sim_host::SimHost& host, double dt, const LinkOpener& open_link,
                 const account::Api& api);

// The first pass over the events in `event_buffer` (what the online state keeps); called by `online_step`.
void apply_to_state(OnlineState& online, const account::Api& api);

// The rules and the world options both ways, which the stand-in's game host shares.
using ov_sim::net::game_rules::world_options;
using ov_sim::net::game_rules::world_rules;

// The sentence a player reads when the game ends for `reason`.
std::string end_text(const session::EndReason& reason);

// What a chat event says: its text, or its quick message; none for an unknown quick message or no text.
std::optional<std::string> chat_text(const session::event::Chat& chat);

}  // namespace ov_app::online::game
