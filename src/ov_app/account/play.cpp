/*
 * Draws the account's play screen and turns each frame's input into page changes, account requests
 * or a game to start. `play_screen` clamps the stored selection, has `play_panel` build the
 * controls, passes the input to the finished tree and only then reads its events, matching them by
 * the keys the panel returned. Panel and screen share `world_rows`, so a row index means the same
 * world when it is drawn and when it is clicked. Results leave through `command`, `nav`, `choice`
 * and `lookup`. The remaining functions find the looks and rules a chosen game begins with, or
 * build the knight picker row.
 */
#include "ov_app/account/play.hpp"

#include "ov_app/ui/input.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/kit_form.hpp"
#include "ov_app/ui/back_footer.hpp"
#include "ov_net/code.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_app::account {
namespace {

namespace tree = ui::tree;
namespace kit = ui::kit;
using Action = NavRequest::Action;

constexpr std::uint32_t kPlayMuted = 0xff88a8b8u;


// Enabled state travels through the builder's flags rather than as an argument. Afterwards the
// flags are set to enabled, not to their earlier value, so whatever is built next is enabled and
// `play_panel` has to keep the caller's flags itself.
std::uint64_t play_button(tree::Builder& b, std::string_view name, std::string_view label, bool enabled,
                          std::string_view confirm = "") {
  b.flags = enabled ? tree::kEnabled : 0;
  const std::uint64_t key = b.confirm_button(name, label, confirm, 0);
  b.flags = tree::kEnabled;
  return key;
}

void play_label(tree::Builder& b, std::string_view text, float size, std::uint8_t tone) {
  ui::kit::left_label(b, text, size, tone);
}

// Lets a button be disabled while a request of its kind is still unanswered.
bool in_flight_of(const Account& a, RequestKind kind) {
  return std::any_of(a.in_flight.begin(), a.in_flight.end(), [kind](const InFlight& f) { return f.kind == kind; });
}

// The world rows: the account's own worlds, then those it was let into.
std::vector<const WorldRecord*> world_rows(const Account& a) {
  // The pointers refer into the lists held by `a.worlds`, so they are good only while those lists
  // are neither replaced nor resized. While the worlds have not arrived the result is empty, just
  // as for an account with none; callers that must tell the two apart test `a.worlds`.
  std::vector<const WorldRecord*> rows;
  if (!a.worlds) return rows;
  for (const WorldRecord& w : a.worlds->owned) rows.push_back(&w);
  for (const WorldRecord& w : a.worlds->member) rows.push_back(&w);
  return rows;
}

// For example, an owner's open world with 3 members reads "yours · 3 members · open now". For
// other roles the member count is left out and the owner's knight is named when known.
std::string world_line(const WorldRecord& w) {
  std::string line;
  if (w.role == "owner") {
    line = w.memberCount == 0   ? std::string("yours")
           : w.memberCount == 1 ? std::string("yours · 1 member")
                                : fmt::format("yours · {} members", w.memberCount);
  } else {
    line = w.ownerKnight ? fmt::format("{}’s", *w.ownerKnight) : std::string("a friend’s");
  }
  if (w.open) line = fmt::format("{} · open now", line);
  return line;
}

// A key of none never counts as clicked, so callers can ask about controls that were not built
// this frame.
bool clicked_key(const tree::UiTree& t, const std::optional<std::uint64_t>& key) {
  if (!key) return false;
  return std::any_of(t.events.begin(), t.events.end(), [&](const tree::UiEvent& e) {
    return e.key == *key && e.kind == tree::EventKind::Activated;
  });
}

}  // namespace

// Names are taken from the present lists, found by the ids of the last game. A busy knight still
// gives a target, only a disabled one, so the button stays visible; a knight or world no longer
// listed gives none.
std::optional<ContinueTarget> continue_target(const Account& a) {
  if (!a.account || !a.account->last || !a.knights || a.knights->empty()) return std::nullopt;
  const LastPlayed& last = *a.account->last;
  if (!last.knightId || !last.worldId) return std::nullopt;
  const auto knight = std::find_if(a.knights->begin(), a.knights->end(),
                                   [&](const KnightRecord& k) { return k.id == *last.knightId; });
  if (knight == a.knights->end()) return std::nullopt;
  for (const WorldRecord* w : world_rows(a)) {
    if (w->id == *last.worldId) return ContinueTarget{knight->id, knight->name, w->id, w->name, !knight->busy};
  }
  return std::nullopt;
}

std::string shown_code(std::string_view typed) {
  // A "/join/" with nothing usable after it is no link: the whole text is the code typed.
  constexpr std::string_view kJoin = "/join/";
  const auto at = typed.find(kJoin);
  if (at == std::string_view::npos) return ov_net::code::from_typed(typed);
  // The one character after "/join/" decides whether the text counts as a link: "/join/ABCDEF"
  // does, while "/join/" at the end of the text or "/join/?x" does not.
  const std::size_t next = at + kJoin.size();
  const char c = next < typed.size() ? typed[next] : '\0';
  const bool usable = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  // The normalised string is a temporary that lives until this full expression ends, so the view
  // of it stays valid during the call but could not be kept in a variable.
  return ov_net::code::from_typed(usable ? typed : std::string_view(ov_net::code::normalize(typed)));
}

// Every box opened with `form_box` has to be closed by `leave` with its own saved value and index,
// innermost first, or later controls would land in the wrong box. The panel changes neither the
// account nor the screen state; it only reads them.
PlayPanelIds play_panel(tree::Builder& b, const PlayPanelInput& in, const Account& a) {
  PlayPanelIds ids;
  // `play_button` overwrites the flags, so the caller's value is kept here and put back before
  // returning.
  const std::uint8_t flags = b.flags;
  if (in.title) {
    b.push(tree::named_key(b.key, "title"), tree::NodeKind::Heading,
           tree::HeadingData{in.size[1] <= 480 ? 24.0f : 34.0f, b.tree->append_text(*in.title)});
  }
  if (in.target) {
    ids.continue_ = play_button(b, "continue", "Continue", in.target->enabled);
    play_label(b, fmt::format("{} in {}", in.target->knight_name, in.target->world_name), 16, 2);
  }
  const kit::FormBox body = kit::form_box(b, "body", in.wide ? tree::Direction::Row : tree::Direction::Column, 24);
  {
    const kit::FormBox mine = kit::form_box(b, "mine", tree::Direction::Column, 8);
    // Applies to the "mine" box just opened, so it must come before any child is added. The
    // "others" box gets the same weight, so neither column is favoured.
    b.last_node().weight = 1;
    const kit::FormBox knight = kit::form_box(b, "knight", tree::Direction::Column, 8);
    play_label(b, "Your knight", 18, 1);
    // `play_screen` passes no knight when the list is absent and also when it is empty; the second
    // case shows this text only for the frame in which it sends the player to the knight creator.
    if (!in.knight) {
      play_label(b, a.phase == AccountPhase::Unreachable ? "Ombrevel’s accounts can’t be reached right now."
                                                         : "Loading…",
                 16, 2);
    } else {
      const KnightRecord& k = *in.knight;
      const kit::FormBox card = kit::form_box(b, "card", tree::Direction::Row, 8);
      std::optional<std::array<float, 4>> uv;
      // Calling an empty `std::function` throws, so the lookup is tested first. Without one the
      // image is still added, with no texture place.
      if (in.portraits) {
        uv = in.portraits(knight_looks(k));
      }
      b.image(uv, 52, 52);
      // With a single knight there is nothing to step to, so both arrows are shown disabled.
      const bool several = a.knights && a.knights->size() > 1;
      ids.prev = play_button(b, "prev", "‹", several);
      ids.next = play_button(b, "next", "›", several);
      const kit::FormBox who = kit::form_box(b, "who", tree::Direction::Column, 2);
      play_label(b, k.name, 18, 1);
      // Being busy takes precedence over level and title. Otherwise a level 7 knight reads "level
      // 7", followed by " · " and the title if there is one.
      play_label(b, k.busy              ? std::string("in a game just now")
                    : k.title.empty()   ? fmt::format("level {}", k.level)
                                        : fmt::format("level {} · {}", k.level, k.title),
                 14, 2);
      b.leave(who.saved, who.index);
      b.leave(card.saved, card.index);
      const kit::FormBox actions = kit::form_box(b, "knight actions", tree::Direction::Row, 8);
      // Disabled from the fifth knight on: with 4 knights another can be made, with 5 it cannot.
      ids.new_knight = play_button(b, "new", "New knight", !a.knights || a.knights->size() < 5);
      // Offered only while the knight has no looks code. Otherwise `ids.looks` stays none and
      // `play_screen` cannot see a click on it.
      if (!k.looks) {
        ids.looks = play_button(b, "looks", "Choose looks", true);
        b.last_node().tip = b.tree->append_text("Your knight’s looks, chosen once, free");
      }
      // Disabled while an earlier knight deletion is unanswered, so a second one is not started
      // from here meanwhile.
      ids.delete_knight = play_button(b, "delete", "Delete", !in_flight_of(a, RequestKind::DeleteKnight), "Sure?");
      b.leave(actions.saved, actions.index);
    }
    b.leave(knight.saved, knight.index);

    const kit::FormBox worlds = kit::form_box(b, "worlds", tree::Direction::Column, 8);
    play_label(b, "Your worlds", 18, 1);
    if (!a.worlds) play_label(b, "Loading…", 16, 2);
    const std::vector<const WorldRecord*> rows = world_rows(a);
    // `ids.world_rows` has room for `kWorldRows` keys, and this cap keeps the loop inside it. An
    // account with 15 worlds gets 12 rows; with 2 worlds the other 10 keys stay none.
    const std::size_t built = std::min(rows.size(), kWorldRows);
    {
      const kit::FormBox list = kit::form_box(b, "list", tree::Direction::Column, 4);
      for (std::size_t i = 0; i < built; ++i) {
        const std::uint64_t saved_key = b.key;
        // Rows are keyed by position, so two worlds sharing a name do not share a key scope. The
        // list's own key is restored after each row because the next index key is derived from it.
        b.key = tree::index_key(saved_key, i);
        ids.world_rows[i] = b.row(rows[i]->name, world_line(*rows[i]), i == in.screen.selected_world);
        b.key = saved_key;
      }
      b.leave(list.saved, list.index);
    }
    // Needs the worlds to have arrived; before that "Loading…" is already shown and an empty list
    // would say nothing about the account.
    if (a.worlds && built == 0) play_label(b, "No worlds yet: make one.", 16, 2);
    // Owned worlds come first in the rows, so an index below their count is an owned world. With 2
    // owned and 3 joined worlds, index 1 enables Members and Delete, index 2 does not.
    const bool own_selected = in.screen.selected_world < std::min<std::uint64_t>(in.own_worlds, built);
    const kit::FormBox actions = kit::form_box(b, "world actions", tree::Direction::Row, 8);
    ids.play = play_button(b, "play", "Play", built > 0 && in.can_play);
    ids.new_world = play_button(b, "new", "New world", in.own_worlds < 3);
    ids.members = play_button(b, "members", "Members", own_selected);
    ids.delete_world =
        play_button(b, "delete", "Delete", own_selected && !in_flight_of(a, RequestKind::DeleteWorld), "Sure?");
    b.leave(actions.saved, actions.index);
    play_label(b, fmt::format("{} of {} worlds of your own", in.own_worlds, 3), 13, 0);
    b.leave(worlds.saved, worlds.index);
    b.leave(mine.saved, mine.index);
  }
  {
    const kit::FormBox others = kit::form_box(b, "others", tree::Direction::Column, 8);
    b.last_node().weight = 1;
    const kit::FormBox join = kit::form_box(b, "join", tree::Direction::Column, 8);
    play_label(b, "Join a game", 18, 1);
    const kit::FormBox field = kit::form_box(b, "code row", tree::Direction::Row, 8);
    b.last_node().width = tree::SizeRule::fill();
    ids.code = b.text_field("code", in.screen.code, "Code: ABC-DEF", false, 9);
    b.fill();
    // The field holds the dashed form, so it is normalised before the validity test, as
    // `play_screen` does again when it acts on the click.
    ids.join = play_button(b, "join", "Join",
                           in.can_play && ov_net::code::is_valid(ov_net::code::normalize(in.screen.code)));
    b.leave(field.saved, field.index);
    b.leave(join.saved, join.index);
    const kit::FormBox games = kit::form_box(b, "games", tree::Direction::Column, 8);
    ids.games = play_button(b, "games", "Public games", in.can_play);
    b.leave(games.saved, games.index);
    const kit::FormBox waves = kit::form_box(b, "waves", tree::Direction::Column, 8);
    play_label(b, "Waves", 18, 1);
    b.para("Hold the arena against waves of foes, alone or with friends.", 14, kPlayMuted, in.column_width);
    ids.waves = play_button(b, "waves", "Open a Waves game", in.can_play);
    b.leave(waves.saved, waves.index);
    b.leave(others.saved, others.index);
  }
  b.leave(body.saved, body.index);
  if (in.screen.status) play_label(b, *in.screen.status, 16, 0);
  ids.back = ui::screens::back_footer(b, "Back");
  b.flags = flags;
  return ids;
}

// The order matters: clamp the selection, build the tree, handle input, store submitted text, take
// answers, then act on clicks. Rows and knight are looked up once at the top and used for both
// drawing and acting, so a click applies to what was on screen.
void play_screen(PlayCommand& command, PlayScreen& screen, tree::UiTree& t, const PlayFrame& frame, Account& a,
                 const PortraitLookup& portraits, GameChoice& choice, MembersPage& members, JoinLookup& lookup,
                 NavRequest& nav) {
  command = PlayCommand::Nothing;
  const std::optional<ContinueTarget> target = continue_target(a);
  const std::uint64_t knights = a.knights ? a.knights->size() : 0;
  const std::vector<const WorldRecord*> rows = world_rows(a);
  // The lists can shrink between frames. With 3 knights and the last selected (2), losing one
  // moves the selection to 1. Zero is handled apart because `knights - 1` would wrap around in
  // unsigned arithmetic.
  screen.selected_knight = knights == 0 ? 0 : std::min(screen.selected_knight, knights - 1);
  screen.selected_world = rows.empty() ? 0 : std::min<std::uint64_t>(screen.selected_world, rows.size() - 1);
  const KnightRecord* knight =
      a.knights && screen.selected_knight < a.knights->size() ? &(*a.knights)[screen.selected_knight] : nullptr;
  const std::uint64_t own = a.worlds ? a.worlds->owned.size() : 0;
  // Being true implies a knight exists, which the start of a game below relies on when it
  // dereferences `knight`.
  const bool can_play = knight != nullptr && !knight->busy;

  const float w = frame.size[0], h = frame.size[1];
  // Short windows get a fixed 8. Otherwise it is 8% of the height within 16 to 80: 600 gives 48,
  // and from 1000 up it stays at 80.
  const float gutter = h <= 480 ? 8.0f : std::clamp(h * 0.08f, 16.0f, 80.0f);
  // Starts from the panel's width and removes the left and right padding, 12 or 24 a side, so the
  // size conditions must match those of the padding below. For 1000 by 800: 960 - 48 - 12 = 900,
  // and in two columns (900 - 24) / 2 = 438, the 24 being the gap between them.
  float column = std::min(w - 32, 960.0f) - (w <= 520 || h <= 480 ? 24.0f : 48.0f) - 12;
  if (w >= 900) column = (column - 24) * 0.5f;
  tree::UiStyle root;
  root.pad_top = gutter;
  root.panel = 3;
  root.cross = tree::Align::Center;
  tree::Builder b = t.begin(frame.size, root);
  tree::UiStyle panel;
  panel.pad_left = panel.pad_top = panel.pad_right = panel.pad_bottom = w <= 520 || h <= 480 ? 12.0f : 24.0f;
  panel.spacing = 8;
  panel.panel = 1;
  const std::uint64_t panel_key = tree::named_key(b.key, "play");
  const std::uint32_t panel_index = b.push(panel_key, tree::NodeKind::Box, panel);
  b.last_node().width = tree::SizeRule::fixed(std::min(w - 32, 960.0f));
  // Leaves the gutter above and a margin below: at height 800 the gutter is 64, so the panel is
  // 800 - 64 - 16 = 720 high.
  b.last_node().height = tree::SizeRule::fixed(h - gutter - (h <= 480 ? 8.0f : 16.0f));
  const auto inside = b.enter(panel_index, panel_key);
  // The input holds references to `target`, `screen` and `portraits`, so those must outlive the
  // panel call. The two-column test here must agree with the one that halved `column`.
  const PlayPanelInput in{h > 480 ? std::optional<std::string_view>("Play") : std::nullopt,
                          frame.size, target, w >= 900, screen, portraits, knight, own, can_play, column};
  PlayPanelIds ids = play_panel(b, in, a);
  b.leave(inside, panel_index);
  // Focus goes to the first useful action: Continue, then Play when there is a world and a free
  // knight, then New world.
  if (target && target->enabled && ids.continue_) {
    t.default_focus = ids.continue_;
  } else if (!rows.empty() && ids.play && can_play) {
    t.default_focus = ids.play;
  } else if (ids.new_world) {
    t.default_focus = ids.new_world;
  }
  // Runs after the tree and its default focus are complete, and before any event is read.
  ui::handle_input(t, frame.input);
  screen.ids = ids;

  // An account known to have no knights goes straight to the creator, and the return skips this
  // frame's events and answers.
  if (a.phase == AccountPhase::SignedIn && a.knights && a.knights->empty()) {
    command = PlayCommand::FirstKnight;
    nav = {Action::Replace, kCreatorPage};
    return;
  }
  // Done before the join check, so when text is submitted and Enter pressed in one frame, the
  // check sees the new code.
  for (const tree::UiEvent& e : t.events) {
    if (ids.code && e.key == *ids.code && e.kind == tree::EventKind::TextSubmitted) screen.code = shown_code(ui::field_text(t, e.key));
  }
  // Comes before the clicks, so the answer to a deletion started below is taken next frame at the
  // earliest. Success clears an old message and failure replaces it; if both kinds answer at once,
  // the world's outcome is the one shown. A negative time is raised to 0.
  for (const RequestKind kind : {RequestKind::DeleteKnight, RequestKind::DeleteWorld}) {
    if (auto answer = take_answer(a, kind)) {
      if (!answer->error) {
        screen.status.reset();
      } else {
        screen.status = api_error_message(*answer->error, kind, std::max(frame.now_ms, 0.0)).text;
      }
    }
  }
  const auto clicked = [&](const std::optional<std::uint64_t>& key) { return clicked_key(t, key); };
  // Returns at once, so no other click of this frame can change the choice just made.
  if (clicked(ids.continue_) && target && target->enabled) {
    choice = {target->knight_id, target->knight_name, target->world_id, target->world_name};
    command = PlayCommand::Start;
    return;
  }
  // Adding `knights` before subtracting keeps the unsigned value from wrapping: with 3 knights,
  // stepping back from 0 gives (0 + 3 - 1) % 3 = 2. `knight` still points to the one drawn this
  // frame; only the index moves.
  if (clicked(ids.prev)) screen.selected_knight = knights == 0 ? 0 : (screen.selected_knight + knights - 1) % knights;
  if (clicked(ids.next)) screen.selected_knight = knights == 0 ? 0 : (screen.selected_knight + 1) % knights;
  if (clicked(ids.new_knight)) {
    command = PlayCommand::NewKnight;
    nav = {Action::Open, kCreatorPage};
  }
  if (clicked(ids.looks) && knight) {
    choice.knight_id = knight->id;
    choice.knight_name = knight->name;
    command = PlayCommand::ChooseLooks;
    nav = {Action::Open, kLooksPage};
  }
  if (clicked(ids.delete_knight) && knight) {
    track(a, InFlightKind::ForNothing, RequestKind::DeleteKnight, delete_knight(a.api, knight->id, knight->name));
    // The follow-up names the knight by id, since its position in the list may have changed by the
    // time the answer arrives.
    a.followups.push_back({RequestKind::DeleteKnight, Followup{Followup::Form::RemoveKnight, knight->id, {}}});
  }
  // Stays true through the loop below: only rows that were built have keys, so a clicked index is
  // within `rows`.
  const bool world_exists = screen.selected_world < rows.size();
  bool play = clicked(ids.play);
  for (std::size_t i = 0; i < kWorldRows; ++i) {
    if (!clicked(ids.world_rows[i])) continue;
    // Clicking the row already selected plays that world, while clicking another only selects it.
    // The test must precede the assignment, or every row click would start a game.
    if (screen.selected_world == i) play = true;
    screen.selected_world = i;
  }
  if (play && can_play && screen.selected_world < rows.size()) {
    const WorldRecord& world = *rows[screen.selected_world];
    choice = {knight->id, knight->name, world.id, world.name};
    command = PlayCommand::Start;
  }
  if (clicked(ids.new_world)) nav = {Action::Open, kNewWorldPage};
  if (clicked(ids.members) && world_exists) {
    const WorldRecord& world = *rows[screen.selected_world];
    choice.world_id = world.id;
    choice.world_name = world.name;
    members = {};
    // A member list of another world is dropped so it cannot appear under this one. A list of the
    // same world is kept while the fresh request runs.
    if (a.members && a.members->world_id != world.id) a.members.reset();
    track(a, InFlightKind::ForMembers, RequestKind::Members,
          send(a.api, make_request(a.api, ov_platform::net::WebMethod::Get,
                                   "/worlds/" + encode_component(world.id) + "/members", std::nullopt)),
          world.id);
    nav = {Action::Open, kMembersPage};
  }
  if (clicked(ids.delete_world) && world_exists) {
    const WorldRecord& world = *rows[screen.selected_world];
    a.followups.push_back({RequestKind::DeleteWorld, Followup{Followup::Form::RemoveWorld, world.id, {}}});
    track(a, InFlightKind::ForNothing, RequestKind::DeleteWorld,
          send(a.api, make_request(a.api, ov_platform::net::WebMethod::Delete, "/worlds/" + encode_component(world.id),
                                   std::nullopt)));
  }
  // Enter in the field does not pass through the Join button and its enabled state, so the code's
  // validity is tested again here for both.
  const bool enter_in_code = ids.code && std::any_of(t.events.begin(), t.events.end(), [&](const tree::UiEvent& e) {
    return e.key == *ids.code && e.kind == tree::EventKind::EnterInField;
  });
  const std::string normalised = ov_net::code::normalize(screen.code);
  if ((clicked(ids.join) || enter_in_code) && ov_net::code::is_valid(normalised)) {
    // The dashed form is kept for display, while the lookup itself uses the normalised code. The
    // knight index is the one after any arrow click of this frame.
    lookup.shown_code = screen.code;
    lookup.knight_index = screen.selected_knight;
    look_up_game(lookup, normalised);
    nav = {Action::Open, kJoinPage};
  }
  if (clicked(ids.games)) {
    // The previous list and message are cleared before asking again, so the page does not open on
    // old results.
    lookup.games.reset();
    lookup.message.reset();
    lookup.knight_index = screen.selected_knight;
    list_public_games(lookup);
    nav = {Action::Open, kPublicGamesPage};
  }
  // Only the knight's half of the choice is replaced; the world fields keep what they held.
  if (clicked(ids.waves) && knight) {
    choice.knight_id = knight->id;
    choice.knight_name = knight->name;
    nav = {Action::Open, kWavesPage};
  }
  // Tested last, so Back replaces any page request made earlier in the same frame.
  if (clicked(ids.back)) nav = {Action::Back, 0};
}

// Only builds the row. The caller keeps the two keys and does the stepping itself when one is
// activated.
std::uint32_t knight_picker(tree::Builder& b, const tree::UiStyle& templ, const KnightRecord& knight,
                            std::optional<std::uint64_t>& prev, std::optional<std::uint64_t>& next) {
  const std::uint64_t key = tree::named_key(b.key, "control");
  const std::uint32_t index = b.push(key, tree::NodeKind::Box, templ);
  const auto saved = b.enter(index, key);
  prev = b.confirm_button("prev", "‹", "", 0);
  next = b.confirm_button("next", "›", "", 0);
  ui::kit::left_label(b, fmt::format("{} · level {}", knight.name, knight.level), 16, 0);
  b.leave(saved, index);
  return index;
}

ov_rules::looks::Looks knight_looks(const KnightRecord& knight) {
  // A missing code and one that fails to parse both end as none here, so a single fallback covers
  // them.
  const std::optional<ov_rules::looks::Looks> looks =
      knight.looks ? ov_rules::looks::parse_looks_code(*knight.looks) : std::nullopt;
  return looks ? *looks : ov_rules::looks::looks_from_text(knight.id);
}

// Searches by id, so the choice stays right when the list is reordered, and a knight since removed
// gives none.
std::optional<ov_rules::looks::Looks> chosen_knight_looks(const Account& account, const GameChoice& choice) {
  if (!account.knights || choice.knight_id.empty()) return std::nullopt;
  const auto found = std::find_if(account.knights->begin(), account.knights->end(),
                                  [&](const KnightRecord& k) { return k.id == choice.knight_id; });
  if (found == account.knights->end()) return std::nullopt;
  return knight_looks(*found);
}

// Rules from this run are looked up first, by world id alone, and need no loaded account. Kept
// rules are filed under account id and world id together, so another account's entry for the same
// world is not used.
std::optional<ov_sim::WorldOptions> chosen_world_rules(const Account& account, const GameChoice& choice) {
  if (const auto made = account.world_rules.find(choice.world_id); made != account.world_rules.end()) {
    return made->second;
  }
  if (!account.account) return std::nullopt;
  const auto kept = account.kept_rules.find({account.account->id, choice.world_id});
  if (kept == account.kept_rules.end()) return std::nullopt;
  return kept->second;
}

}  // namespace ov_app::account
