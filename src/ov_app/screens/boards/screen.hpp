// This file defines the leaderboards page of the front-end menus: `BoardsScreen` (the board shown, the chosen
// knight, a small cache of answers and the one request in flight) and `boards_screen`, which the menus call
// once a frame while the page is on top. It asks the account service for the board ("/boards/{}?period=all"),
// keeps each answer for a minute under its request key, shows the top with the player's own knights marked
// and the player's part after a gap, and says in one sentence why the player's knight is missing when it is.
//
// The pure parts (`request_key`, `display_entries`, `with_commas`, `worked_out`, `not_ranked_message`,
// `portrait_window`) are public for the tests and the benchmark. Portraits come from a `PortraitSource`; the
// page leaves an empty slot of the same size where it has none.
#pragma once

#include "ov_app/account/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/screens/boards/answer.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_rules/looks.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::boards {

// The page's log: each board answer the page first shows for its request key, as one line ("leaderboard:
// waves: 1 Kay Wave 4 | 2 You Gawain Wave 1").
inline constexpr std::string_view kLogTarget = "ov_app::boards";

// The two boards, by index (any index other than 0 counts as 1).
struct BoardKind {
  std::string_view id;
  std::string_view tab;
  std::string_view description;
  bool ties_by_experience;
  std::string_view value_word;  // "Level", "Wave"
};
const BoardKind& board_kind(std::uint64_t index);

// One cached answer.
struct BoardEntry {
  std::string key;
  double stored_ms = 0;
  BoardAnswer answer;
};

// The board request under way.
struct BoardRequest {
  std::string key;
  account::Pending<account::WebResult> pending;
};

struct BoardsScreen {
  std::optional<std::uint64_t> tabs_key, knights_key, list_key, back_key;
  std::vector<BoardEntry> cache;  // oldest first, at most `kCacheSize`
  std::string shown_key;
  std::optional<std::string> knight;  // the chosen knight's id; none: "Best ranked"
  std::optional<BoardRequest> in_flight;
  std::optional<std::pair<std::string, std::string>> last_error;  // key, message
  std::uint64_t board = 0;
};

inline constexpr std::size_t kCacheSize = 24;
inline constexpr double kFreshMs = 60'000;
inline constexpr float kEntryHeight = 54;  // one list entry as the page counts it
inline constexpr std::size_t kMaxEntries = 112;
inline constexpr std::size_t kMaxPortraits = 16;

// Where a knight's portrait is in the picture texture, or none.
using PortraitSource = std::function<std::optional<std::array<float, 4>>(const ov_rules::looks::Looks&)>;

// The board's request key: "{board id}:{chosen knight when signed in}:{account id}".
std::string request_key(const BoardsScreen& screen, const account::Account& account);

// One line of the list: a gap ("⋯") or a row, flagged when it is about the player's knight.
struct DisplayEntry {
  std::optional<BoardRow> row;  // none: a gap
  bool about = false;
  friend bool operator==(const DisplayEntry&, const DisplayEntry&) = default;
};
std::vector<DisplayEntry> display_entries(const BoardAnswer& answer);

// "7", "1,234", "1,000,000": clamped to 0, rounded half away from zero, saturated.
std::string with_commas(double value);

// "Worked out 3 minutes ago, every 5 minutes." and its kin.
std::string worked_out(const std::optional<std::string>& computed_at, double now_ms);

// The sentence under the list when the player's knight is not on the board, for a fresh `answer`; none when
// it is there.
std::optional<std::string> not_ranked_message(const BoardAnswer& answer, const BoardKind& board,
                                              const account::Account& account,
                                              const std::optional<std::string>& chosen_name);

// The entries that get a portrait: [first, first + count), from the list's scroll offset and height.
std::pair<std::size_t, std::size_t> portrait_window(float offset, float height);

// One frame of the page (see the file comment); `leave` is set when the player presses Back.
void boards_screen(BoardsScreen& screen, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                   const account::Account& account, const PortraitSource& portraits, bool& leave, double now_ms);

// What the menus do when the page becomes the top page.
void enter_boards(BoardsScreen& screen);

}  // namespace ov_app::ui::screens::boards
