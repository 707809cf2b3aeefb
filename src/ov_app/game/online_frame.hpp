// This file defines the game's side of an online game: the application's online slot (`OnlineSlot`), the
// start of a join from the menus (`start_join`), and the per-frame step the game step runs before its loading
// block (`join_game`). Around the core of game.hpp the step applies the session's events to the play world
// (the party, the HUD feed, the chat log, speech bubbles, the play feed's record of the game to build), ends
// the online game with its worded reason, and keeps the statistics, the party's name colours, the pause state,
// the pause wish sent to the host and the online panel's record.
//
//   start_join(game, knight_id, target::Code{"ABCDEF"});   // the pass request goes out; loading says "Joining…"
//   each frame, in the game step:  join_game(game, dt);     // nothing while no online game exists
#pragma once

#include "ov_app/account/offline_sender.hpp"
#include "ov_app/online/state.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/update/native.hpp"
#include "ov_app/game/voice_frame.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::online::game {

// The log target of the statistics line.
inline constexpr std::string_view kStatsTarget = "ov_app::online";

// What the play screens draw the online panel from.
struct OnlinePanel {
  std::string code;                        // the game's code as the Welcome gave it
  std::optional<std::string> vote_prompt;  // while a vote runs
  std::uint8_t may_vote = 0;               // the local player may still vote
  std::uint8_t is_host = 0;
  std::uint8_t settings_flag = 0;
  std::uint8_t kicks_by_vote = 0;
  std::uint8_t link_copied = 0;
  bool operator==(const OnlinePanel&) const = default;
};

// The application's online slot and what joining needs of the application.
struct OnlineSlot {
  std::unique_ptr<OnlineState> state;  // none: no online game
  std::optional<GameServers> servers;  // the override of the game service's addresses; none: the built-in ones
  LinkOpener open_link = platform_links();
  // The account service handle the pass is asked of. Until a join hands it the account's own, it is the play
  // world's client, which reaches no network: its every request fails with "offline".
  account::Api api{.base = {}, .token = {}, .sender = std::make_shared<account::OfflineSender>()};
  std::optional<std::string> notice;   // the notice the play flow shows next
  party::ChatLog chat;                 // the chat log of the online game
  OnlinePanel panel;
  std::uint8_t hud_marker = 0;         // 255: the game step rebuilds its cached online HUD state
  voice::VoiceState voice;             // the voice chat, its threads kept from the first online game on
  // The self-updater's start (an installed copy only): a game newer than this copy asks it for an update
  // instead of ending with the outdated text. `update_starter` starts its thread (none: the platform's).
  std::optional<update::native::StartRequest> updater;
  update::native::ThreadStarter update_starter = nullptr;
};

// The game service's addresses in use: the override, else the built-in ones.
// Ends the online game: drops the application's online state, empties the play world's party (its state normal
// again), asks the game step for a fresh local simulation host and keeps `notice` (when not empty) for the play
// flow to show.
void clear_party(GameState& game, std::string_view notice);

GameServers servers_in_use(const OnlineSlot& slot);

// Starts a join: ends an online game still running, sends the pass request, builds the online state and sets
// the loading text to "Joining {title}…".
void start_join(GameState& game, std::string knight_id, JoinTarget target);

// Ends a running online game from the outside: the leaving message and a close with 1000 "left" (neither for a
// session already ended), then drops the session and empties the play world's party.
void leave_online(GameState& game);

// The per-frame step of an online game; nothing without one.
void join_game(GameState& game, double dt);

// "{asker} asks to vote {target} out: {yes} of {needed} yes · {seconds} s".
std::string vote_prompt(const codec::host::IdGroup& vote);

}  // namespace ov_app::online::game
