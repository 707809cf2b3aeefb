/*
 * Builds the public games list and the join screen as a fresh tree in each frame and turns presses
 * into a `Nav`, an action or a lookup request. Both functions keep one order: read `front.join`,
 * build the nodes while noting their keys, run `handle_input`, then test those keys against the
 * tree's events. Picking a row starts the lookup and pushes the join screen, which reads the
 * answer from the same `JoinLookup`. State changed after `handle_input` shows in the next frame,
 * because the tree is already built by then.
 */
#include "ov_app/screens/front_end/games.hpp"

#include "ov_app/account/lookups.hpp"
#include "ov_app/account/play.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/screens/front_end/front_end.hpp"
#include "ov_app/ui/text.hpp"
#include "ov_net/code.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <variant>

namespace ov_app::ui::screens::front_end {
namespace {

using tree::Builder;
using tree::NodeKind;

constexpr std::uint32_t kGameSummaryColour = 0xff88a8b8u;
constexpr std::uint32_t kGameLevelColour = 0xff50a0f0u;

// Key 0 stands for a button that was not built in this frame and never counts as pressed;
// `join_screen` relies on that while no game is found. Call it after `handle_input`.
bool games_pressed(const tree::UiTree& t, std::uint64_t key) {
  return key != 0 && std::ranges::any_of(t.events, [&](const tree::UiEvent& e) {
           return e.key == key && e.kind == tree::EventKind::Activated;
         });
}

// `std::monostate` in the variant means that no request is in flight.
bool lookup_busy(const account::JoinLookup& lookup) { return !std::holds_alternative<std::monostate>(lookup.in_flight); }

// The short-screen limit is inclusive: a height of 480 gives 24 px, 481 gives 34 px.
float games_heading_size(std::array<float, 2> size) { return size[1] <= 480 ? 24.0f : 34.0f; }
// Leaves 32 px beside the column up to a width of 480: a 1280 px window gives 480, a 500 px one
// 468.
float games_column_width(std::array<float, 2> size) { return std::min(size[0] - 32.0f, 480.0f); }

// A label of `tone` at 16 px, left-aligned across the column.
void games_line(Builder& b, std::string_view text, std::uint8_t tone) { kit::left_label(b, text, 16, tone); }

// Disables a button by clearing the builder's flag for this one push and then putting the old
// flags back, or the nodes after it would be disabled too. The key is returned in both cases, so a
// disabled button still has a usable key for focus.
std::uint64_t games_button(Builder& b, std::string_view name, std::string_view text, bool enabled) {
  const std::uint8_t flags = b.flags;
  if (!enabled) b.flags = static_cast<std::uint8_t>(flags & ~tree::kEnabled);
  tree::ButtonData d;
  d.text = b.tree->append_text(text);
  const std::uint64_t k = tree::named_key(b.key, name);
  b.push(k, NodeKind::Button, d);
  b.flags = flags;
  return k;
}

// The root, centred, and its heading; returns the builder.
Builder games_screen_begin(tree::UiTree& t, std::array<float, 2> size, std::string_view title) {
  tree::UiStyle root;
  root.spacing = 12;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  root.panel = 3;
  root.pad_top = root.pad_bottom = screen_margin(size[1]);
  Builder b = t.begin(size, root);
  b.push(tree::named_key(b.key, "title"), NodeKind::Heading,
         tree::HeadingData{games_heading_size(size), b.tree->append_text(title)});
  return b;
}

// The level range of a game: its two ends, when the service gave exactly two.
std::optional<std::array<std::uint32_t, 2>> game_level_range(const account::PublicGame& game) {
  // A list of another length counts as no range at all, so such a game admits knights of every
  // level.
  if (!game.levels || game.levels->size() != 2) return std::nullopt;
  return std::array<std::uint32_t, 2>{(*game.levels)[0], (*game.levels)[1]};
}

// The characters of `text` up to `count`, then "…" when there were more.
std::string cut_to_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0, seen = 0;
  while (at < text.size() && seen < count) {
    ++at;
    while (at < text.size() && !ui::text::is_boundary(text, at)) ++at;
    ++seen;
  }
  // Reaching the end means the text fits, so a name of exactly `count` characters gets no
  // ellipsis.
  if (at >= text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + std::string(ui::text::kEllipsis);
}

}  // namespace

// Both ends are compared as given and not sorted, so a range of 9 to 5 admits nobody.
bool level_admits(const account::PublicGame& game, std::uint32_t level) {
  const auto range = game_level_range(game);
  return !range || (level >= (*range)[0] && level <= (*range)[1]);
}

std::string join_heading(const account::JoinLookup& lookup) {
  if (lookup.found) return cut_to_characters(lookup.found->name, kGameNameShown);
  return "Game " + ov_net::code::display(ov_net::code::normalize(lookup.shown_code));
}

GamesResult public_games_screen(FrontEnd& front, tree::UiTree& t, const UiInput& input, std::array<float, 2> size) {
  account::JoinLookup& lookup = front.join;
  Builder b = games_screen_begin(t, size, "Public games");
  tree::UiStyle column;
  column.spacing = 8;
  column.cross = tree::Align::Stretch;
  const std::uint64_t list_key = tree::named_key(b.key, "list");
  const std::uint32_t list = b.push(list_key, NodeKind::Scroll, column);
  t.node(list).width = tree::SizeRule::fixed(games_column_width(size));
  // The list takes the height left under the margin, the heading and the gaps, and scrolls inside
  // it. The lower limit of 0 keeps a very small window from giving a negative height.
  t.node(list).height = tree::SizeRule::fixed(
      std::max(size[1] - screen_margin(size[1]) - (size[1] <= 480 ? 8.0f : 16.0f) - games_heading_size(size) - 24.0f, 0.0f));
  const Builder::Saved saved = b.enter(list, list_key);
  // Has room for the limit only, which is why `shown` is capped before the loop fills it, however
  // many games the service sends.
  std::array<std::uint64_t, account::kPublicGamesLimit> rows{};
  std::size_t shown = 0;
  if (!lookup.games) {
    games_line(b, "Looking for games…", 2);
  } else {
    // After a failed request the message stands alone, since an empty list would then say nothing
    // about the games.
    if (lookup.games->empty() && !lookup.message) {
      b.para("No public games right now. Open one of your worlds and list it, or join a friend’s by its code.", 16,
             kGameSummaryColour, games_column_width(size) - 12);
    }
    shown = std::min<std::size_t>(lookup.games->size(), account::kPublicGamesLimit);
    for (std::size_t i = 0; i < shown; ++i) {
      const account::PublicGame& game = (*lookup.games)[i];
      const tree::Builder::Saved row_saved{b.parent, b.key};
      // Rows are keyed by position, so a row keeps its key from frame to frame while the list is
      // unchanged. The builder's key is put back afterwards for the nodes that follow.
      b.key = tree::index_key(list_key, i);
      rows[i] = b.row(game.name, account::public_game_line(game), front.picked_game == i);
      b.parent = row_saved.parent;
      b.key = row_saved.key;
    }
  }
  if (lookup.message) games_line(b, *lookup.message, 3);
  const std::uint64_t refresh = games_button(b, "refresh", "Refresh", true);
  const std::uint64_t back = back_footer(b);
  b.leave(saved, list);
  t.default_focus = shown > 0 ? rows[0] : refresh;
  handle_input(t, input);

  GamesResult out;
  // Goes by the same index as the rows built above. The first pressed row wins and returns, so
  // Refresh and Back are not looked at in that frame.
  for (std::size_t i = 0; i < shown; ++i) {
    if (!games_pressed(t, rows[i])) continue;
    const account::PublicGame& game = (*lookup.games)[i];
    front.picked_game = static_cast<std::uint32_t>(i);
    const std::string code = ov_net::code::normalize(game.code);
    lookup.shown_code = ov_net::code::display(code);
    // A choice left from an earlier game is dropped, so the join screen starts at the first
    // knight.
    lookup.knight_index = 0;
    account::look_up_game(lookup, code);
    out.nav = Nav::push(FrontScreen::Game);
    return out;
  }
  // A press while a request is in flight is ignored. The old error is cleared first, so it does
  // not stand beside the new attempt.
  if (games_pressed(t, refresh) && !lookup_busy(lookup)) {
    lookup.message.reset();
    account::list_public_games(lookup);
  }
  if (games_pressed(t, back)) out.nav = Nav::back();
  return out;
}

GamesResult join_screen(FrontEnd& front, tree::UiTree& t, const UiInput& input, std::array<float, 2> size,
                        account::Account& account) {
  account::JoinLookup& lookup = front.join;
  const bool signed_in = account.phase == account::AccountPhase::SignedIn;
  // This runs in every frame, so `check_asked` keeps it to one request while the knights are still
  // missing.
  if (signed_in && !account.knights && !lookup.check_asked) {
    lookup.check_asked = true;
    account::check(account);
  }
  const std::size_t count = account.knights ? account.knights->size() : 0;
  // Must come before the list is indexed below. With three knights an index of 7 becomes 2; with
  // none it becomes 0 and `knight` stays null.
  lookup.knight_index = count == 0 ? 0 : std::min<std::uint64_t>(lookup.knight_index, count - 1);

  Builder b = games_screen_begin(t, size, join_heading(lookup));
  tree::UiStyle column;
  column.spacing = 8;
  column.cross = tree::Align::Stretch;
  const std::uint64_t body_key = tree::named_key(b.key, "body");
  const std::uint32_t body = b.push(body_key, NodeKind::Box, column);
  t.node(body).width = tree::SizeRule::fixed(games_column_width(size));
  const Builder::Saved saved = b.enter(body, body_key);
  // These stay unset unless the picker, or the Join button, is built further down.
  std::optional<std::uint64_t> prev, next;
  std::uint64_t join = 0;
  const account::KnightRecord* knight = count > 0 ? &(*account.knights)[lookup.knight_index] : nullptr;
  if (!lookup.found) {
    if (lookup_busy(lookup)) games_line(b, "Looking it up…", 2);
    if (lookup.message) games_line(b, *lookup.message, 3);
  } else {
    const account::PublicGame& game = *lookup.found;
    const float narrow = size[1] <= 480 || size[0] <= 520 ? 24.0f : 48.0f;
    // With a 480 px column the text wraps at 420 in a large window; a 500 px window has a 468 px
    // column and wraps at 432.
    const float wrap = std::max(games_column_width(size) - narrow - 12.0f, 1.0f);
    games_line(b, fmt::format("{} · code {}", account::public_game_line(game),
                        ov_net::code::display(ov_net::code::normalize(game.code))),
         2);
    if (!game.summary.empty()) b.para(game.summary, 16, kGameSummaryColour, wrap);
    const auto range = game_level_range(game);
    if (range) games_line(b, fmt::format("Knights of level {} to {}.", (*range)[0], (*range)[1]), 2);
    if (!signed_in) {
      games_line(b, "Sign in or make an account to join.", 1);
    } else if (!knight) {
      games_line(b, account.knights ? "Make a knight on your account first (Account, Knights)." : "Fetching your knights…",
           2);
    } else {
      games_line(b, "Your knight", 0);
      tree::UiStyle picker;
      picker.direction = tree::Direction::Row;
      picker.spacing = 8;
      picker.cross = tree::Align::Center;
      account::knight_picker(b, picker, *knight, prev, next);
      if (!level_admits(game, knight->level)) {
        b.para(fmt::format("{} is level {}: choose another knight, or another game.", knight->name, knight->level),
               16, kGameLevelColour, wrap);
      }
    }
    // Uses >= because the service's counts are taken as they come, and 9 of 8 players is full as
    // well.
    const bool full = game.players >= game.maxPlayers;
    if (lookup.message) {
      games_line(b, *lookup.message, 3);
    } else if (full) {
      games_line(b, "This game is full right now.", 3);
    }
    // `knight` is tested before it is dereferenced. Of the `joinable` values only "locked" blocks
    // the button.
    const bool can_join = signed_in && knight != nullptr && level_admits(game, knight->level) && !full &&
                          game.joinable != "locked";
    join = games_button(b, "join", "Join", can_join);
  }
  b.leave(saved, body);
  const std::uint64_t back = back_footer(b);
  t.default_focus = join != 0 ? join : back;
  handle_input(t, input);

  GamesResult out;
  // Adding `count` before taking one off keeps the unsigned index from wrapping below zero: with
  // three knights, 0 becomes (0 + 3 - 1) % 3 = 2. The test for `count` also prevents a remainder
  // by zero.
  if (count > 0 && prev && games_pressed(t, *prev)) lookup.knight_index = (lookup.knight_index + count - 1) % count;
  if (count > 0 && next && games_pressed(t, *next)) lookup.knight_index = (lookup.knight_index + 1) % count;
  // The level, room and lock rules are not tested again here; a disabled Join gives no press.
  // `knight` was chosen before the arrows were handled, so the request names the knight that was
  // on screen.
  if (games_pressed(t, join) && knight != nullptr && lookup.found) {
    front.join_request = JoinRequest{ov_net::code::normalize(lookup.found->code), knight->id, lookup.found->name};
    out.action = action(MenuTag::JoinGame);
  }
  if (games_pressed(t, back)) out.nav = Nav::back();
  return out;
}

}  // namespace ov_app::ui::screens::front_end
