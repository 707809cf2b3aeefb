// This file defines the two front-end screens that find a game someone else runs on the game service: the
// public games list (`public_games_screen`) and the join screen (`join_screen`), which shows the game found
// by its code and the knight to play it with, and leaves a `JoinRequest` for the play flow when "Join" is
// pressed. Both read the front end's `account::JoinLookup` (its answers are taken by `run` before the screen
// is built) and send its requests: "Refresh" asks for the list again, a picked row looks its game up.
//
//   const GamesResult r = join_screen(front, tree, input, size, account);
//   if (r.action.tag == MenuTag::JoinGame) ...;  // front.join_request holds the game's code and the knight
//
// Texts from the service (game names, summaries, owners, knight names) go through the tree's text rule. A
// game's counts are shown as the service gave them; a full game, a locked one or a knight outside the game's
// levels never enables "Join".
#pragma once

#include "ov_app/account/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/screens/front_end/state.hpp"
#include "ov_app/ui/tree.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ov_app::ui::screens::front_end {

// The longest game name the join screen's heading shows whole, in characters.
inline constexpr std::size_t kGameNameShown = 28;

// What one frame of either screen asks for.
struct GamesResult {
  Nav nav;
  MenuAction action;
};

// The public games (at most the 20 the list asks for), the error of the last request and "Refresh".
GamesResult public_games_screen(FrontEnd& front, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size);

// The game of the code looked up, the chosen knight and "Join".
GamesResult join_screen(FrontEnd& front, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                        account::Account& account);

// The join screen's heading: the found game's name (its first 28 characters and "…" when longer), else
// "Game ABC DEF" from the code typed.
std::string join_heading(const account::JoinLookup& lookup);

// Whether `knight` may join `game`: a game with no level range takes any level, else the range holds it
// (both ends included).
bool level_admits(const account::PublicGame& game, std::uint32_t level);

}  // namespace ov_app::ui::screens::front_end
