/*
 * Draws the menu screen on top of a stack each frame and turns what the player did into a stack
 * move, an action for the caller, or both. A page is rebuilt into the one shared `UiTree`,
 * `handle_input` then fills the tree's events, and the page looks its controls up by key among
 * them, so keys must be taken while building and events read only afterwards. Pages never touch
 * the stack themselves: they return a `Result`, and `run` applies it after drawing. Since the tree
 * is reused by whichever screen comes next, every move also has to save, clear or restore its
 * scroll, focus and interaction state.
 */
#include "ov_app/screens/front_end/front_end.hpp"

#include "ov_app/screens/front_end/games.hpp"
#include "ov_app/screens/front_end/waves.hpp"
#include "ov_app/screens/front_end/title.hpp"
#include "ov_app/screens/run_end_screen/screen.hpp"
#include "ov_app/screens/settings/screen.hpp"
#include "ov_app/ui/transition.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::ui::screens::front_end {
namespace {

using tree::Builder;
using tree::NodeKind;

// The pause line's muted colour, as the party's panel writes its status.
constexpr std::uint32_t kPauseLine = 0xff88a8b8u;  // #B8A888

// Key 0 stands for a control that was not built this frame, so it matches no event.
bool has_event(const tree::UiTree& t, std::uint64_t key, tree::EventKind kind) {
  if (key == 0) return false;
  return std::ranges::any_of(t.events, [&](const tree::UiEvent& e) { return e.key == key && e.kind == kind; });
}

// The two parts are independent: the run end page can ask to go back and to leave the game in the
// same frame.
struct Result {
  Nav nav{};
  MenuAction action{};
};

// The screen's scroll position and focus, saved into the top entry before another screen covers it.
void save_view(FrontEnd& front, const tree::UiTree& tree) {
  // Must run while the tree still belongs to the top entry, so before the push. Only the first
  // scroll area marked `seen` is kept; a screen with two of them gets one position back. Key 0
  // means that there is nothing to restore.
  if (front.stack.empty()) return;
  ScreenEntry& top = front.stack.back();
  top.scroll = 0;
  top.scroll_key = 0;
  for (const tree::ScrollState& s : tree.scrolls) {
    if (s.seen) {
      top.scroll = s.offset;
      top.scroll_key = s.key;
      break;
    }
  }
  top.focus = tree.focus.value_or(0);
}

// The tree shows what the entry now on top remembered (nothing when the stack is empty).
void restore_view(const FrontEnd& front, tree::UiTree& tree) {
  // Clearing comes first, so the scroll and focus of the screen being left cannot remain when the
  // entry remembered none.
  tree.scrolls.clear();
  tree.focus.reset();
  if (front.stack.empty()) return;
  const ScreenEntry& top = front.stack.back();
  if (top.scroll_key != 0) {
    tree::ScrollState s;
    s.key = top.scroll_key;
    s.offset = static_cast<float>(top.scroll);
    tree.scrolls.push_back(s);
  }
  if (top.focus != 0) tree.focus = top.focus;
}

// The popped entry's own view is lost. An empty stack is left alone, which lets `BackTwice` and
// `Replace` call this without counting entries.
void pop(FrontEnd& front, tree::UiTree& tree) {
  if (front.stack.empty()) return;
  front.stack.pop_back();
  restore_view(front, tree);
}

// Hover, pending caret or selection requests and a text edit belong to controls of the screen
// being left. Kept in the shared tree, they would carry over into the next one.
void clear_interaction(tree::UiTree& tree) {
  reset_interaction(tree);
  tree.hover.reset();
  tree.selection_request.reset();
  tree.caret_request.reset();
  tree.edit = tree::EditState{};
}

// A page drawn elsewhere, with no host to draw it: its name and the way back.
Result bare_page(tree::UiTree& tree, const UiInput& input, std::array<float, 2> size) {
  tree::UiStyle root;
  root.spacing = 8;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  root.panel = 3;
  Builder b = tree.begin(size, root);
  b.label("Not available in this build", 18, 2);
  const std::uint64_t back = back_footer(b);
  tree.default_focus = back;
  handle_input(tree, input);
  Result out;
  if (has_event(tree, back, tree::EventKind::Activated)) out.nav = Nav::back();
  return out;
}

// Both the view to show and the place to record changes are needed; with either one null the bare
// page appears, which still offers a way back.
Result settings_page(FrontEnd& front, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                     SettingsContext& ctx) {
  if (ctx.view == nullptr || ctx.changes == nullptr) return bare_page(tree, input, size);
  settings::SettingsNav nav;
  settings::settings_screen(front.settings, tree, input, size, ctx.device, *ctx.view, *ctx.changes, nav);
  Result out;
  if (nav.back) out.nav = Nav::back();
  return out;
}

// With no finished run stored, `card` stays empty and the run end screen is drawn without one.
Result run_end_page(FrontEnd& front, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size) {
  std::optional<run_end_screen::RunCard> card;
  if (front.run) card = run_end_screen::RunCard{front.run->won, front.run->wave, front.run->kills, front.run->seconds};
  const run_end_screen::RunEndResult r = run_end_screen::run_end(tree, input, size, card);
  Result out;
  if (r.back) out.nav = Nav::back();
  if (r.main_menu) out.action = action(MenuTag::LeaveGame);
  return out;
}

// Builds the pause box in one of two layouts, then maps this frame's events to at most one action
// or move. `entered` is true only on the first frame after the push.
Result pause_page(FrontEnd& front, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                  const HostFlags& host, bool entered) {
  pause::PausePanel& panel = front.pause;
  // The checks after `handle_input` read the panel's keys even in a frame that never calls
  // `players_panel`, as when playing alone, so keys from an earlier frame have to go first.
  panel.clear_keys();
  const float w = size[0], h = size[1];
  // A list holding only the local player counts as alone. The side by side layout needs both
  // another player and a height of at most 480.
  const bool party = std::ranges::any_of(panel.players, [](const pause::PausePlayer& p) { return !p.you; });
  const bool side = party && h <= 480;
  // At 1280 by 720 the box is 480 wide and its contents get 480 - 48 = 432. At 800 by 480 with a
  // party it is min(768, 640) = 640 wide, with 24 taken off.
  const float inner = std::min(w - 32.0f, side ? 640.0f : 480.0f);
  const float hollow = w <= 520 ? 24.0f : (h > 480 ? 48.0f : 24.0f);
  // The host may also resume a pause another member holds.
  const bool resume_offered = front.pause_view.world_paused || front.pause_view.other_paused;

  tree::UiStyle root;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  root.panel = 3;
  Builder b = tree.begin(size, root);
  tree::UiStyle frame;
  frame.pad_left = frame.pad_right = frame.pad_top = frame.pad_bottom = 12;
  frame.spacing = 8;
  frame.panel = 1;
  frame.cross = tree::Align::Center;
  const std::uint64_t pk = tree::named_key(b.key, "pause");
  const std::uint32_t box = b.push(pk, NodeKind::Box, frame);
  const Builder::Saved in_pause = b.enter(box, pk);
  pause::PauseButtons keys;
  if (!side) {
    tree::HeadingData hd;
    hd.size = h <= 480 ? 24 : 34;
    hd.text = b.tree->append_text("Menu");
    b.push(tree::named_key(b.key, "title"), NodeKind::Heading, hd);
    // Alone, the line on what the pause does to the world stands under the title; with a party it ends the
    // party's panel.
    if (party) {
      pause::players_panel(b, panel, inner - hollow);
    } else if (!panel.status.empty()) {
      b.para(panel.status, 14, kPauseLine, inner - hollow);
    }
    keys = pause::buttons(b, resume_offered, host.quit_allowed, host.input_mode);
  } else {
    tree::UiStyle row;
    row.direction = tree::Direction::Row;
    row.spacing = 24;
    const std::uint64_t rk = tree::named_key(b.key, "row");
    const std::uint32_t row_box = b.push(rk, NodeKind::Box, row);
    const Builder::Saved in_row = b.enter(row_box, rk);
    // The party takes 60 % of what is left after the row's spacing of 24: for a box of 640 that is
    // (640 - 24 - 24) * 0.6 = 355.2. Its height at 480 is 480 - 24 - 16 = 440, and never below 96.
    const float side_width = (inner - hollow - 24) * 0.6f;
    tree::UiStyle col;
    col.spacing = 8;
    col.cross = tree::Align::Stretch;
    const std::uint64_t sk = tree::named_key(b.key, "side");
    const std::uint32_t side_box = b.push(sk, NodeKind::Box, col);
    const Builder::Saved in_side = b.enter(side_box, sk);
    // Beside the buttons on a short screen the party scrolls within the window's height.
    pause::players_panel(b, panel, side_width, std::max(h - 2 * frame.pad_top - 16, 96.0f));
    // The party's column is left before the buttons' column is pushed, which makes the two
    // siblings in the row. Every `enter` is closed in reverse order with its own saved state.
    b.leave(in_side, side_box);
    tree.node(side_box).width = tree::SizeRule::fixed(side_width);
    col.cross = tree::Align::Center;
    const std::uint64_t bk = tree::named_key(b.key, "buttons");
    const std::uint32_t buttons_box = b.push(bk, NodeKind::Box, col);
    const Builder::Saved in_buttons = b.enter(buttons_box, bk);
    keys = pause::buttons(b, resume_offered, host.quit_allowed, host.input_mode);
    b.leave(in_buttons, buttons_box);
    b.leave(in_row, row_box);
  }
  b.leave(in_pause, box);
  tree.node(box).width = tree::SizeRule::fixed(inner);
  tree.default_focus = keys.resume;
  handle_input(tree, input);

  Result out;
  const auto activated = [&](std::uint64_t key) { return has_event(tree, key, tree::EventKind::Activated); };
  const auto for_player = [](MenuTag tag, std::uint32_t id) {
    MenuAction a = action(tag);
    a.player = id;
    return a;
  };
  // Finds the first control of a player's row that was used, trying chat, voice, volume and
  // removal in that order. Entries with id 0 are empty and skipped.
  const auto row_action = [&]() -> std::optional<MenuAction> {
    for (const pause::PlayerKey& k : panel.mute_keys) {
      if (k.id != 0 && activated(k.key)) return for_player(MenuTag::ToggleChat, k.id);
    }
    for (const pause::VoiceKeys& k : panel.voice_keys) {
      if (k.id != 0 && activated(k.silence)) return for_player(MenuTag::ToggleVoice, k.id);
    }
    for (const pause::VoiceKeys& k : panel.voice_keys) {
      if (k.id == 0) continue;
      if (const tree::UiEvent* e = event_of(tree, k.volume, tree::EventKind::SliderChanged)) {
        MenuAction a = for_player(MenuTag::VoiceVolume, k.id);
        // The slider's value travels as whole hundredths, so 1.25 becomes 125. NaN is replaced
        // first because `clamp` would let it through, and converting NaN or an out of range number
        // to 16 bits is undefined.
        const double hundredths = std::isnan(e->value) ? 0.0 : std::round(static_cast<double>(e->value) * 100.0);
        a.volume = static_cast<std::uint16_t>(std::clamp(hundredths, 0.0, 65535.0));
        return a;
      }
    }
    for (const pause::PlayerKey& k : panel.kick_keys) {
      if (k.id != 0 && activated(k.key)) {
        // Direct removal needs both an invite code and being the host; in any other case the same
        // button starts a vote.
        return for_player(panel.invite_code && panel.is_host ? MenuTag::Kick : MenuTag::VoteOut, k.id);
      }
    }
    return std::nullopt;
  };
  // The left and top edges count as inside, the right and bottom ones as outside: for a box from x
  // 400 with width 480, a tap at 879 is inside and one at 880 is not.
  const auto outside = [&] {
    if (!tree.tap_empty) return false;
    const auto& r = tree.node(box).rect;
    const auto [x, y] = *tree.tap_empty;
    return x < r[0] || y < r[1] || x >= r[0] + r[2] || y >= r[1] + r[3];
  };
  // The order decides which event wins when several arrive in one frame. Controls that may be
  // absent are checked for being shown before their key is used.
  if (keys.resume_world_shown && activated(keys.resume_world)) {
    out.action = action(MenuTag::ResumeWorld);
  } else if (auto a = row_action()) {
    out.action = *a;
  } else if (panel.copy.shown && activated(panel.copy.key)) {
    out.action = action(MenuTag::CopyLink);
  } else if (const tree::UiEvent* e = panel.listed.shown ? event_of(tree, panel.listed.key, tree::EventKind::Toggled)
                                                         : nullptr) {
    out.action = action(MenuTag::SetListed);
    out.action.flag = e->on ? 1 : 0;
  } else if (panel.end.shown && activated(panel.end.key)) {
    out.action = action(MenuTag::EndForAll);
  } else if (panel.yes.shown && activated(panel.yes.key)) {
    out.action = action(MenuTag::Vote);
    out.action.flag = 1;
  } else if (panel.no.shown && activated(panel.no.key)) {
    out.action = action(MenuTag::Vote);
    out.action.flag = 0;
  } else if (activated(keys.resume) || outside()) {
    // A tap beside the box resumes just like the button. The Escape case after it ends the chain
    // even on the entering frame, when it does nothing.
    out.action = action(MenuTag::Resume);
  } else if (tree.back) {
    // The Escape that opened the screen is still in this frame's input.
    if (!entered) out.action = action(MenuTag::Resume);
  } else if (activated(keys.settings)) {
    out.nav = Nav::push(FrontScreen::Settings);
  } else if (activated(keys.main_menu)) {
    out.action = action(MenuTag::LeaveGame);
  } else if (keys.quit_shown && activated(keys.quit)) {
    out.action = action(MenuTag::Quit);
  }
  return out;
}

// Screens without a case here go to the page host if there is one, and otherwise to the bare page.
Result draw_screen(FrontEnd& front, tree::UiTree& tree, const FrameInput& input, std::array<float, 2> size,
                   const HostFlags& host, const LocalProgress& local, account::Account& account,
                   SettingsContext& settings, FrontScreen screen, bool entered) {
  switch (screen) {
    case FrontScreen::Main: {
      const TitleResult r = title_screen(front, tree, input.ui, size, host, local, account, input.now_ms);
      return Result{r.nav, r.action};
    }
    case FrontScreen::Settings: return settings_page(front, tree, input.ui, size, settings);
    case FrontScreen::RunEnd: return run_end_page(front, tree, input.ui, size);
    case FrontScreen::Pause: return pause_page(front, tree, input.ui, size, host, entered);
    case FrontScreen::WavesOnline: {
      // The options are made on the first visit and then kept in `front`, so coming back shows the
      // earlier choices instead of the defaults.
      if (!front.waves) {
        front.waves.emplace();
        front.waves->options = waves_defaults(front.waves->difficulty);
      }
      const GamesResult r = waves_screen(*front.waves, tree, input.ui, size);
      return Result{r.nav, r.action};
    }
    case FrontScreen::Games: {
      const GamesResult r = public_games_screen(front, tree, input.ui, size);
      return Result{r.nav, r.action};
    }
    case FrontScreen::Game: {
      const GamesResult r = join_screen(front, tree, input.ui, size, account);
      return Result{r.nav, r.action};
    }
    default: break;
  }
  // The page reports through `frame`, whose `nav` and `action` start out empty and are read back
  // after the call.
  if (front.pages) {
    PageFrame frame{screen, entered, tree, input.ui, size, host, local, account, front};
    front.pages->page(frame);
    return Result{frame.nav, frame.action};
  }
  return bare_page(tree, input.ui, size);
}

}  // namespace

// Compares only the fields that the tag uses: two `Vote` actions with flag 1 are equal even if
// their `player` differs, while two `Kick` actions need the same player.
bool operator==(const MenuAction& a, const MenuAction& b) {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case MenuTag::Vote:
    case MenuTag::SetListed: return a.flag == b.flag;
    case MenuTag::VoiceVolume: return a.volume == b.volume && a.player == b.player;
    case MenuTag::ToggleChat:
    case MenuTag::ToggleVoice:
    case MenuTag::Kick:
    case MenuTag::VoteOut: return a.player == b.player;
    case MenuTag::HearVoice: return a.looks == b.looks;
    default: return true;
  }
}

// The margin jumps at the limit: 480 gives 8, 481 about 38.5, 720 gives 57.6, and from 1000 on it
// stays at 80.
float screen_margin(float height) { return height <= 480 ? 8.0f : std::clamp(0.08f * height, 16.0f, 80.0f); }

// The row's key comes from the builder's current key and the name "foot", so one parent can hold
// only one such footer without a key clash.
std::uint64_t back_footer(Builder& b) {
  tree::UiStyle row;
  row.direction = tree::Direction::Row;
  row.spacing = 8;
  row.cross = tree::Align::Center;
  const std::uint64_t fk = tree::named_key(b.key, "foot");
  const std::uint32_t box = b.push(fk, NodeKind::Box, row);
  const Builder::Saved saved = b.enter(box, fk);
  const std::uint64_t k = b.button("back", "Back");
  b.leave(saved, box);
  return k;
}

// Returns false, leaving the tree untouched, for no move and for going back on an empty stack.
// `BackTwice` with a single entry empties the stack and still returns true.
bool apply_nav(FrontEnd& front, tree::UiTree& tree, Nav nav) {
  switch (nav.kind) {
    case NavKind::Back:
      if (front.stack.empty()) return false;
      pop(front, tree);
      break;
    case NavKind::Push:
      save_view(front, tree);
      front.stack.push_back(ScreenEntry{nav.screen});
      break;
    case NavKind::Replace:
      // The new screen takes the old one's place: `Games` over `Main` replaced by `Game` leaves
      // `Main`, `Game`, and going back from there restores the view `Main` saved.
      pop(front, tree);
      front.stack.push_back(ScreenEntry{nav.screen});
      break;
    case NavKind::BackTwice:
      if (front.stack.empty()) return false;
      pop(front, tree);
      pop(front, tree);
      break;
    default: return false;
  }
  clear_interaction(tree);
  // A new screen starts unscrolled and unfocused and is flagged as entered. Going back does not
  // set the flag, so Escape works at once on the screen returned to.
  if (nav.kind == NavKind::Push || nav.kind == NavKind::Replace) {
    tree.scrolls.clear();
    tree.focus.reset();
    front.screen_changed = true;
  } else {
    // Repeated although `pop` already did it, because `clear_interaction` has run since and the
    // remembered focus must have the last word.
    restore_view(front, tree);
  }
  return true;
}

void run(MenuAction& action_out, FrontEnd& front, tree::UiTree& tree, const FrameInput& input,
         std::array<float, 2> size, const HostFlags& host, const LocalProgress& local, account::Account& account,
         SettingsContext& settings) {
  // Emptied before the early returns, so a caller reusing the variable never carries out the
  // previous frame's action again.
  action_out = MenuAction{};
  account::account_frame(account);
  if (front.stack.empty()) return;
  // A lookup is polled whichever screen is on top, so it also makes progress after the player has
  // left the page that started it.
  if (front.join.worker || !std::holds_alternative<std::monostate>(front.join.in_flight)) {
    account::poll_game_lookup(front.join);
  }
  const FrontScreen before = front.stack.back().screen;
  // Read and cleared before drawing, which makes it true for one drawn frame only; `apply_nav`
  // further down may set it again for the next.
  const bool entered = std::exchange(front.screen_changed, false);
  Result r = draw_screen(front, tree, input, size, host, local, account, settings, before, entered);
  // The general Escape rule applies only if the page chose no move of its own. `Main` is exempt,
  // and `Pause` has already turned Escape into `Resume`.
  if (r.nav.kind == NavKind::None && !entered && tree.back && before != FrontScreen::Main &&
      before != FrontScreen::Pause) {
    r.nav = Nav::back();
  }
  // The request is used up here and takes the place of any action the page returned this frame.
  if (front.creator_reset_request) {
    front.creator_reset_request = false;
    r.action = action(MenuTag::ResetCreatorNew);
  }
  // These three tags stay inside the front end: the caller receives an empty action, while a stack
  // move from the same frame still goes ahead.
  if (r.action.tag == MenuTag::ResetCreator || r.action.tag == MenuTag::ResetCreatorNew ||
      r.action.tag == MenuTag::ChooseLooks) {
    // The creator's page host resets it (`creator_reset`); the front end remembers which kind it was.
    front.last_reset_new = r.action.tag == MenuTag::ResetCreatorNew;
    front.creator_reset = r.action.tag;
    r.action = MenuAction{};
  }
  // Handed over before the move, because the returns below are also taken in frames that have an
  // action but no move. The transition is armed only when the stack changed and a screen is left
  // to show.
  action_out = r.action;
  if (!apply_nav(front, tree, r.nav)) return;
  if (front.stack.empty()) return;
  transition::arm(tree);
}

}  // namespace ov_app::ui::screens::front_end
