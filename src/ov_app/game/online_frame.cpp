/*
 * Carries an online game through its frames. join_game steps the session, then walks the frame's
 * events a second time to change the play world, the chat and the party. It then either ends the
 * game through clear_party or refreshes the party's pause, tells the host of the local pause and
 * rebuilds the panel. All of this hangs on the slot's state, which is empty outside an online
 * game: start_join fills it, while leave_online and clear_party empty it, after which references
 * into it are dead.
 */
#include "ov_app/game/online_frame.hpp"

#include "ov_app/game/flow/screens.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/online/behind.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/log.hpp"
#include "ov_base/overloaded.hpp"
#include "ov_base/utf8.hpp"
#include "ov_net/code.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/replica.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace ov_app::online::game {
namespace {

using session::SessionState;
namespace end = session::end;
namespace event = session::event;

constexpr std::uint32_t kServerTextColour = 0xff94adb9;

// The statistics of one frame, when the simulation holds a replica.
void take_stats(OnlineState& online, const play::sim_host::SimHost& host, double dt) {
  const ov_sim::net::replica::Replica* replica = ov_sim::replica::get_replica(host.sim.world);
  if (replica == nullptr) return;
  StatsFrame frame{.clock = online.clock, .dt = dt, .counter = replica->last_tick, .correction = replica->correction,
                   .holds = false, .host_held = online.session.held != 0};
  // The empty check has to come before back(). The frame counts as holding when the tick to be
  // shown lies past the newest one buffered: with 120 as the newest, a target of 121 holds and one
  // of 119 does not.
  if (host.catch_up && host.catch_up->offset_known && !host.catch_up->buffer.empty()) {
    frame.holds = behind::target_tick(*host.catch_up, host.online_clock) > host.catch_up->buffer.back().tick;
  }
  if (std::optional<std::string> line = update_stats(online.stats, frame)) {
    if (ov_base::log_enabled(ov_base::LogLevel::Info, kStatsTarget)) {
      ov_base::log_message(ov_base::LogLevel::Info, kStatsTarget, *line);
    }
  }
}

// The version text the play feed holds for the options' kind of game.
const std::optional<std::string>& version_text(const play::feed::FeedState& feed, const codec::WorldRules& rules) {
  // Every type other than Waves is compared with the exploration text. The result refers into the
  // feed, so it lives only as long as the feed does.
  return rules.type == codec::GameType::Waves ? feed.waves_hash : feed.exploration_hash;
}

// A message is dropped when chat_text gives nothing for it or when its sender is hidden. The name
// comes from the party list where the sender is in it, else from the message itself, so a line
// from someone not in the roster still has a name.
void show_chat(GameState& game, OnlineSlot& slot, const event::Chat& chat) {
  const std::optional<std::string> text = chat_text(chat);
  if (!text) return;
  ov_ecs::World& world = game.play_world;
  const party::Party& party = world.resource_mut<party::Party>();
  if (std::ranges::find(party.chat_hidden, chat.sender) != party.chat_hidden.end()) return;
  const party::PartyMember* member = party.member(chat.sender);
  const std::string_view name = member ? std::string_view(member->name) : std::string_view(chat.name);
  const std::optional<std::uint32_t> colour = member ? member->name_colour : std::nullopt;
  const auto& host = world.resource_mut<play::sim_host::SimHost>();
  const std::optional<std::string> tag = party::member_item(host.sim.world, chat.sender);
  party::push_chat_line(slot.chat, party::chat_line(tag ? std::optional<std::string_view>(*tag) : std::nullopt, name,
                                                    colour, *text));
  // The bubbles are optional: without that resource the message still stands in the chat list.
  if (world.contains_resource<bubbles::Bubbles>()) {
    world.resource_mut<bubbles::Bubbles>().push(1, chat.sender, *text, false);
  }
}

// What the Welcome changes in the play world; false when the game must end as outdated.
bool welcome_world(GameState& game, OnlineSlot& slot, const event::Welcome& welcome) {
  slot.hud_marker = 255;
  ov_ecs::World& world = game.play_world;
  auto& feed = world.resource_mut<play::feed::FeedState>();
  const std::optional<std::string>& version = version_text(feed, welcome.options);
  // With no version text in the feed there is nothing to compare, and the Welcome is accepted. The
  // check stands before the feed is touched, so a refused game leaves the feed as it was.
  if (version && *version != welcome.world_version) return false;
  const auto& host = world.resource_mut<play::sim_host::SimHost>();
  // A Welcome for the player this host already runs, with its catch-up in place, keeps the world
  // as it stands. Any other makes the feed start over with the new options and id: a host running
  // player 3 goes on when welcomed as 3 and is built anew when welcomed as 4.
  if (!(host.catch_up && host.player == welcome.player)) {
    feed.fed.clear();
    feed.options = world_options(welcome.options);
    feed.member_id = welcome.player;
    feed.built = false;
    feed.new_game = true;
    feed.menus_only = false;
    // The game's code is the pause panel's to show ("Invite with the code …"); the log keeps it too.
    if (!welcome.game.empty()) {
      ov_base::log(ov_base::LogLevel::Info, kStatsTarget, "in the online game {}",
                   ov_base::escape_controls(ov_net::code::display(welcome.game)));
    }
  }
  if (welcome.same_seat) game.play.hud.feed.push("Connected again.", 0);
  return true;
}

// The second pass over the frame's events; false when a Welcome's version ended the game.
bool apply_to_game(GameState& game, OnlineSlot& slot) {
  OnlineState& online = *slot.state;
  for (const session::SessionEvent& e : online.event_buffer) {
    bool go = true;
    // The generic handler at the end takes every event without a handler of its own, so a new kind
    // of event compiles and is silently ignored here until it gets one. An Ended only records its
    // reason, and the events after it are still applied; a refused Welcome stops the pass at once.
    std::visit(ov_base::Overloaded{
                   [&](const event::Welcome& w) { go = welcome_world(game, slot, w); },
                   [&](const event::Roster& r) {
                     auto& party = game.play_world.resource_mut<party::Party>();
                     // Each roster replaces the whole list, so whoever is missing from it is gone.
                     // The new entries carry no name colour; join_game calls party_colours after
                     // this pass.
                     party.members.clear();
                     for (const session::RosterMember& m : r.members) {
                       party.members.push_back(party::PartyMember{.name = m.name, .sim_id = m.id, .name_colour = {},
                                                                  .is_host = m.flags[0], .flag2 = m.flags[1],
                                                                  .flag3 = m.flags[2], .extra = 0});
                     }
                   },
                   [&](const event::Chat& c) { show_chat(game, slot, c); },
                   [&](const event::Text& t) {
                     party::ChatLine line{.text = t.text, .tag_end = 0, .name_end = 0,
                                          .name_colour = kServerTextColour, .text_colour = kServerTextColour,
                                          .counter = 0};
                     party::push_chat_line(slot.chat, std::move(line));
                   },
                   [&](const event::Notice& n) { game.play.hud.feed.push(n.text, 0); },
                   [&](const event::Reconnecting&) {
                     game.play.hud.feed.push("The connection dropped: reconnecting…", 0);
                   },
                   [&](const event::Ended& ended) { online.end_reason = ended.reason; },
                   [](const auto&) {},
               },
               e);
    if (!go) return false;
  }
  return true;
}

// Builds the pause afresh each frame from the session, so nothing written to it elsewhere lasts
// except `extra`, which is carried over. The holder reads 0 while the game is not held, whatever
// id the session still keeps.
void keep_pause(GameState& game, OnlineState& online, party::Party& party, std::uint32_t player) {
  if (!online.welcome) return;
  const session::Session& s = online.session;
  party.pause = party::PauseState{.holder = s.held != 0 ? s.holder : 0,
                                  .cooldown = cooldown_seconds(online.pause_cooldown_end, online.clock),
                                  .rule = static_cast<std::uint8_t>(online.welcome->options.pausing),
                                  .held = s.held != 0,
                                  .extra = party.pause ? party.pause->extra : std::uint16_t{0}};
  // This may drop the local pause, so it has to run before send_pause_wish: the host then hears of
  // the change in the same frame.
  if (party::host_pause_notice(party, player)) game.play.local_pause = false;
}

void send_pause_wish(GameState& game, OnlineState& online) {
  session::Session& s = online.session;
  if (s.state != SessionState::Live) return;
  const std::array<std::uint8_t, 2> wish{static_cast<std::uint8_t>(game.play.local_pause ? 1 : 0),
                                         static_cast<std::uint8_t>(game.pause_menu ? 1 : 0)};
  // Only a change is sent: opening the menu turns 0, 0 into 0, 1, which goes out once and not
  // again while the menu stays open. Outside Live the last wish is left alone, so a change made
  // meanwhile is sent on the first Live frame if it still differs.
  if (online.last_pause_wish == wish) return;
  online.last_pause_wish = wish;
  session::send(s, codec::client::PauseWish{.wish = wish[0] == 1, .menu_open = wish[1] == 1});
}

void keep_panel(OnlineSlot& slot) {
  const OnlineState& online = *slot.state;
  if (!online.welcome) return;
  OnlinePanel panel;
  panel.code = online.welcome->game;
  if (online.vote) {
    const codec::host::IdGroup& vote = *online.vote;
    panel.vote_prompt = vote_prompt(vote);
    const std::uint32_t own = online.session.own_id;
    const bool voted = std::ranges::find(vote.first_ids, own) != vote.first_ids.end() ||
                       std::ranges::find(vote.second_ids, own) != vote.second_ids.end();
    // A player may vote with a known id (not 0) that is neither the vote's own id nor in either
    // list. With vote id 7 and lists {2} and {4}, player 5 may vote, while 7, 2 and 4 may not.
    panel.may_vote = own != 0 && own != vote.id && !voted ? 1 : 0;
  }
  panel.is_host = online.welcome->flags[0];
  panel.settings_flag = online.welcome->flags[1];
  panel.kicks_by_vote = online.welcome->options.kicks == codec::Kicks::Vote ? 1 : 0;
  panel.link_copied = online.link_copied;
  if (panel != slot.panel) slot.panel = std::move(panel);
}

// A game newer than this copy, with a self-updater: the updater checks for the new version unless a run is under
// way or one is ready (the menus then show its progress or restart into it).
void ask_for_update(const OnlineSlot& slot) {
  using Kind = update::native::UpdateStatus::Kind;
  // The caller must have checked that the slot has an updater; join_game does so before calling.
  const update::native::StartRequest& request = *slot.updater;
  if (!request.slot) return;
  const Kind kind = update::native::update_status(*request.slot).kind;
  if (kind == Kind::Current || kind == Kind::Failed) update::native::spawn_update_thread(request, slot.update_starter);
}

}  // namespace

GameServers servers_in_use(const OnlineSlot& slot) {
  return slot.servers ? *slot.servers : default_servers(default_game_host());
}

// With 2 first ids, a byte of 3 and a number of 20 this reads "Ann asks to vote Bob out: 2 of 3
// yes · 20 s". The first ids are thus the yes votes.
std::string vote_prompt(const codec::host::IdGroup& vote) {
  return fmt::format("{} asks to vote {} out: {} of {} yes · {} s", vote.text1, vote.text2, vote.first_ids.size(),
                     vote.byte, vote.number);
}

// Does nothing without an online game, so start_join can call it unconditionally.
void leave_online(GameState& game) {
  OnlineSlot& slot = game.online;
  if (!slot.state) return;
  session::Session& s = slot.state->session;
  // A session that has ended has said goodbye already (or was told to go): the host hears the leave once.
  if (s.state != SessionState::Ended) {
    // The Leave has to be sent before the link is closed.
    session::send(s, codec::client::Leave{});
    if (s.link) s.link->close(1000, "left");
    s.state = SessionState::Ended;
  }
  slot.state.reset();
  // The party was the online game's: its members, hidden chats, voices and pause go with it, and everyone
  // fallen is over (a local game has no session whose rule would set it back).
  if (auto* party = game.play_world.get_resource_mut<party::Party>()) party::empty_party(*party);
}

void start_join(GameState& game, std::string knight_id, JoinTarget target) {
  leave_online(game);
  OnlineSlot& slot = game.online;
  // Taken before the target is moved into the new state below.
  const std::string text = joining_text(target);
  slot.state = new_online_state(slot.api, std::move(knight_id), std::move(target), servers_in_use(slot));
  slot.chat = {};
  slot.panel = {};
  slot.notice.reset();
  play::flow::reset_for_new_game(game.screens);
  game.play.hud.panels.board.reset();  // the last game's boards are not this game's
  game.loading.text = text;
}

void join_game(GameState& game, double dt) {
  OnlineSlot& slot = game.online;
  if (!slot.state) return;
  OnlineState& online = *slot.state;
  auto& host = game.play_world.resource_mut<play::sim_host::SimHost>();
  online_step(online, host, dt, slot.open_link, slot.api);
  take_stats(online, host, dt);
  const bool current = apply_to_game(game, slot);
  if (!current || online.end_reason) {
    // The end reason is read only when the version was accepted; the condition above then
    // guarantees that there is one.
    const bool outdated = !current || std::holds_alternative<end::Outdated>(*online.end_reason);
    std::string text = current ? end_text(*online.end_reason) : end_text(end::Outdated{});
    if (outdated && slot.updater) {
      ask_for_update(slot);
      // An empty text makes clear_party remove the notice, as the updater's own progress takes its
      // place.
      text.clear();
    }
    // This destroys the state that `online` refers to, so nothing below may run after it.
    clear_party(game, text);
    return;
  }
  // Cleared only once the second pass has read the events, so that none is applied again next
  // frame.
  online.event_buffer.clear();
  auto& party = game.play_world.resource_mut<party::Party>();
  party_colours(party, host.sim.world);
  keep_pause(game, online, party, host.player);
  send_pause_wish(game, online);
  keep_panel(slot);
}

// Ends the online game from this side without sending a Leave, and asks for a new set-up, which
// leave_online does not.
void clear_party(GameState& game, std::string_view notice) {
  game.online.state.reset();
  if (game.play_world.contains_resource<party::Party>()) party::empty_party(game.play_world.resource_mut<party::Party>());
  game.set_up_requested = true;
  if (notice.empty()) {
    game.online.notice.reset();
  } else {
    // Copied, because the caller's text may be a local that ends with its frame.
    game.online.notice = std::string(notice);
  }
}

}  // namespace ov_app::online::game
