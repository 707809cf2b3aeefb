// This file defines what the play flow does with the menus' answers and the self-updater's status:
// `MenuAction`, one click or key on a menu page, carried out by `run_menu_action` (closing the menu, the
// crash report's send and dismissal, the party's member choices and voices, exit and restart), and
// `update_step`, which turns the updater's status into the progress text and, once an update is ready,
// the requests to exit and restart into it; and the games the menus start, each joined on the game host
// (`start_online_game`): the play screen's world (`world_target`), a Waves game, a game found by its code.
//
//   run_menu_action(game, MenuAction{.tag = 10, .member = 7, .percent = 180}, outcome, false);  // volume 1.5
//   start_online_game(game, api, choice.knight_id, world_target(choice));  // "Play" on the play screen
#pragma once

#include "ov_app/account/play.hpp"
#include "ov_app/account/requests.hpp"
#include "ov_app/game/flow/flow.hpp"
#include "ov_app/online/pass.hpp"
#include "ov_app/update/native.hpp"
#include "ov_app/update/progress.hpp"
#include "ov_app/screens/front_end/state.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/run.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ov_app::play::flow {

// One menu answer: a tag (0 to 24) and the payload its tag reads.
struct MenuAction {
  std::uint8_t tag = 0;
  std::uint32_t member = 0;   // 8, 9, 10: a member id; 16, 17: a number
  std::uint16_t percent = 0;  // 10: the voice volume in percent
  std::uint8_t byte = 0;      // 18, 19: a vote, the listed switch
  ov_rules::looks::Looks looks{};  // 12: the knight whose voice is heard
};

// Sends `message` to the game host on its kind's lane, when an online game runs and its link is open; else
// nothing.
void send_online(GameState& game, const ov_net::codec::ClientMessage& message);

// Carries out `action`. The choices about a member, whose chat is hidden (tag 8) and how its voice is heard
// (tags 9 and 10), are kept in the play world's party, where the chat and voice playback read them; without a
// party they do nothing. `touch_began` tells whether a touch began this frame.
void run_menu_action(GameState& game, const MenuAction& action, FrameOutcome& outcome, bool touch_began);

// Starts an online game: the menus give way to the loading screen, which stays until the game host's welcome
// has built the world, and the pass for `knight_id` and `target` is asked of the account service through
// `api`. Every game the menus start is one: the account keeps its knights and worlds with the game host, which
// plays a world for whoever of its members opens it ("Play" and "Continue" on the play screen), a Waves game
// ("Open game" on its set-up) and a game found by its code ("Join").
void start_online_game(GameState& game, const account::Api& api, std::string knight_id,
                       online::game::JoinTarget target);

// The world of the play screen's choice, as the game host is asked to open it.
online::game::target::World world_target(const account::GameChoice& choice);

// Opens the menu on `page` alone: the page stack (the flow's and the front end's) holds only it, the menus'
// interface input starts afresh (focus, presses, scroll, text editing) and the page counts as just entered, so
// the key that opened it does not also act on it. Opening the in-game menu gives up the pointer: the resume
// action captures it again.
void open_menu_page(GameState& game, MenuPage page);

// Closes the menu: the page stacks emptied, the menus' interface input reset.
void close_menu(GameState& game);

// The run end page's figures from a run whose end is decided.
ui::screens::front_end::RunSummary run_summary(const ov_sim::run::Run& run);

// Puts the run's figures on the run end page (`shown`, the front end's), logging its card once each time they
// change: "run end: Game over | Wave reached 2 | Foes killed 9 | Time 1:05".
void show_run_end(std::optional<ui::screens::front_end::RunSummary>& shown,
                  const ui::screens::front_end::RunSummary& summary);

// The play flow's share of the updater.
struct UpdateFields {
  update::ProgressText progress;
  std::string progress_text;
  std::string failure_text;
  bool busy = false;
  bool failure_seen = false;
  bool ready = false;  // the updater has stopped with a newer version in place
};

// What the updater's status asks of the frame: whether it is read at all (an update handle exists and the
// mode is not `Play`), the progress text while downloading, and on the first frame an update is ready, the
// exit and restart requests (kept in `game`).
void update_step(GameState& game, UpdateFields& fields, update::native::UpdateSlot& slot);

}  // namespace ov_app::play::flow
