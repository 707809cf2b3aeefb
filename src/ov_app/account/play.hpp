// This file defines the play screen of a signed-in account: `play_panel` builds its body (the continue card,
// the selected knight with its portrait, the account's worlds, joining by code, public games and the Waves
// mode) and returns its controls' keys; `play_screen` runs once a frame while the menus show the screen: it
// works out the continue target, keeps the selection inside the lists, builds the tree around the panel,
// lets it take the frame's input and acts on the clicks (selection, the two deletions, members, join by code,
// public games, and the commands and pages the menus carry out). `knight_picker` is the row that picks the
// knight to play with on the menus' join and public-games pages.
#pragma once

#include "ov_app/account/lookups.hpp"
#include "ov_app/account/pages.hpp"
#include "ov_app/account/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_rules/looks.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ov_app::account {

inline constexpr std::size_t kWorldRows = 12;

// The keys of the panel's controls this frame; none for a control not built.
struct PlayPanelIds {
  std::optional<std::uint64_t> continue_, prev, next, new_knight, looks, delete_knight;
  std::array<std::optional<std::uint64_t>, kWorldRows> world_rows{};
  std::optional<std::uint64_t> play, new_world, members, delete_world, code, join, games, waves, back;
};

// The play screen's own state, kept by the menus between frames.
struct PlayScreen {
  PlayPanelIds ids;
  std::string code;  // as shown ("ABC-DEF")
  std::uint64_t selected_knight = 0;
  std::uint64_t selected_world = 0;  // own worlds first, then those the account was let into
  std::optional<std::string> status;
};

// The game the menus start, and the knight and world their other pages work on.
struct GameChoice {
  std::string knight_id, knight_name, world_id, world_name;
  friend bool operator==(const GameChoice&, const GameChoice&) = default;
};

// The looks a knight of the account is drawn with: its looks code, or, without one (or one that does not
// read), the looks drawn from its id.
ov_rules::looks::Looks knight_looks(const KnightRecord& knight);

// What a game of `choice` played on this device starts from: the chosen knight's looks, none for a knight not
// in the account's list; the chosen world's rules, none unless the world was made from this device (in this run,
// or by the signed-in account in an earlier one: the kept rules).
std::optional<ov_rules::looks::Looks> chosen_knight_looks(const Account& account, const GameChoice& choice);
std::optional<ov_sim::WorldOptions> chosen_world_rules(const Account& account, const GameChoice& choice);

// The command handed back to the menus.
enum class PlayCommand : std::uint8_t {
  Nothing = 0,
  Start = 13,        // start the game of `GameChoice`
  NewKnight = 22,    // the knight creator, for a new knight
  ChooseLooks = 23,  // the looks chooser for the knight of `GameChoice`
  FirstKnight = 24,  // the knight creator, for the account's first knight
};

// The menus' pages the screen asks for.
inline constexpr AccountPage kLooksPage = 3;
inline constexpr AccountPage kNewWorldPage = 4;
inline constexpr AccountPage kWavesPage = 5;
inline constexpr AccountPage kMembersPage = 19;
inline constexpr AccountPage kPublicGamesPage = 20;
inline constexpr AccountPage kJoinPage = 21;

// The last knight and world played, when both are still in the account's lists.
struct ContinueTarget {
  std::string knight_id, knight_name, world_id, world_name;
  bool enabled = false;  // the knight is not in a game
};
std::optional<ContinueTarget> continue_target(const Account& account);

// Where a knight's portrait is in the picture texture, or none (the slot stays empty).
using PortraitLookup = std::function<std::optional<std::array<float, 4>>(const ov_rules::looks::Looks&)>;

// What the panel is built from besides the account.
struct PlayPanelInput {
  std::optional<std::string_view> title;
  std::array<float, 2> size{};
  const std::optional<ContinueTarget>& target;
  bool wide = false;
  const PlayScreen& screen;
  const PortraitLookup& portraits;
  const KnightRecord* knight = nullptr;  // the selected knight, or none
  std::uint64_t own_worlds = 0;
  bool can_play = false;
  float column_width = 0;
};
PlayPanelIds play_panel(ui::tree::Builder& b, const PlayPanelInput& in, const Account& account);

// What the screen works with besides its own state.
struct PlayFrame {
  const ui::UiInput& input;
  std::array<float, 2> size{};
  double now_ms = 0;
};
// The members page's state that "Members" resets (held by the menus).
struct MembersPage {
  std::string name;
  std::optional<std::string> message;
  StatusLine status;
};

// One frame of the play screen (see the file comment).
void play_screen(PlayCommand& command, PlayScreen& screen, ui::tree::UiTree& tree, const PlayFrame& frame,
                 Account& account, const PortraitLookup& portraits, GameChoice& choice, MembersPage& members,
                 JoinLookup& lookup, NavRequest& nav);

// The code field's text after an edit: the code of a pasted join link, normalised, at most six characters,
// with a dash after the third. A "/join/" followed by nothing a code holds leaves the whole text to normalise.
std::string shown_code(std::string_view typed);

// The picker row: "‹" and "›" (keys into `prev` and `next`) and "{name} · level {level}". Returns the
// row's node index.
std::uint32_t knight_picker(ui::tree::Builder& b, const ui::tree::UiStyle& templ, const KnightRecord& knight,
                            std::optional<std::uint64_t>& prev, std::optional<std::uint64_t>& next);

}  // namespace ov_app::account
