/*
 * Draws the chat and turns the frame's input into at most one result. Each call rebuilds the tree
 * from the `ChatPanel`, either as the fading feed or as the open panel, and then passes input to
 * it. The open form stores the keys of its field and buttons while it builds, and afterwards
 * matches the tree's events against them, so building must come before `handle_input` and reading
 * events after it. A quick message, a sent line, Back or a press outside closes the panel through
 * `close`, which also empties the typed line.
 */
#include "ov_app/screens/chat/chat_panel.hpp"

#include "ov_app/ui/layout.hpp"
#include "ov_base/numeric.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_rules/chat.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::chat {
namespace {

using ov_platform::input::keys::Key;
using tree::Align;
using tree::Direction;
using tree::Justify;
using tree::NodeKind;
using tree::SizeRule;
using tree::UiStyle;

// The position is the number handed back in `ChatResult::quick`, so a new order changes what each
// number means to whoever receives it. The count must match `quick_keys`.
constexpr std::array<std::string_view, 8> kQuick = {"Help!",       "On my way", "Follow me",   "Enemies here",
                                                    "Wait for me", "Thanks!",   "Well played", "Sorry!"};

// `colour` with its alpha times `v`, rounded and held to 0..255.
std::uint32_t faded(std::uint32_t colour, float v) {
  const float a = std::round(static_cast<float>(colour >> 24) * v);
  // A NaN would pass through `clamp`, and turning it into an integer is undefined, so anything not
  // finite becomes 0 first. Example: alpha 255 at 0.5 gives 127.5, which rounds to 128.
  const auto alpha = static_cast<std::uint32_t>(std::clamp(std::isfinite(a) ? a : 0.0f, 0.0f, 255.0f));
  return (colour & 0x00ffffffu) | alpha << 24;
}

void line_para(tree::Builder& b, const ChatLine& line, float v, float wrap) {
  std::optional<tree::Builder::Highlight> hl;
  // A range that is empty or runs past the text is dropped and the line is drawn plain. The
  // highlight fades together with its line.
  if (line.highlight_start < line.highlight_end && line.highlight_end <= line.text.size()) {
    hl = tree::Builder::Highlight{static_cast<std::uint32_t>(line.highlight_start),
                                  static_cast<std::uint32_t>(line.highlight_end), faded(line.highlight_colour, v)};
  }
  b.para(line.text, 15, faded(line.colour, v), wrap, hl);
}

bool key_in(const std::vector<std::uint8_t>& keys, Key key) {
  return std::find(keys.begin(), keys.end(), static_cast<std::uint8_t>(key)) != keys.end();
}

// Drops the typed line, so a caller that wants it must take it first. The history stays.
void close(ChatPanel& c) {
  c.open = false;
  reset_interaction(c.tree);
  c.typed_line.clear();
}

UiStyle root_style(const ChatOptions& o, bool open) {
  UiStyle s;
  s.cross = Align::Start;
  // Touch puts the chat at the top: the closed feed starts below the party list, while the open
  // panel starts at the edge and may cover it. The other methods stack it up from the bottom.
  if (o.method == 2) {
    s.pad_left = s.pad_right = 12;
    s.pad_bottom = 10;
    s.pad_top = open ? 10 : o.top + 10;
    s.justify = Justify::Start;
  } else {
    s.pad_left = s.pad_right = 18;
    s.pad_bottom = 124;
    s.justify = Justify::End;
  }
  return s;
}

}  // namespace

// Example: 1 at age 10, 0.5 at 10.5 and 0 from 11 on.
float feed_visibility(float age) { return std::clamp(1.0f - (age - 10.0f), 0.0f, 1.0f); }

ChatResult chat_panel(ChatPanel& c, const UiInput* input, std::array<float, 2> root, const ChatOptions& o) {
  const float w = root[0], h = root[1];
  const bool touch = o.method == 2;
  const ov_platform::input::InputFrame quiet{};
  const UiInput none{quiet, 1.0f, 0.0f};
  // An open panel without input is drawn as the feed but stays open and keeps its typed line,
  // since `close` is not called.
  if (!c.open || input == nullptr) {
    // The 36 is the root's padding of 18 on both sides. A root 1280 wide gives 440; in touch mode
    // one 800 wide gives 320.
    const float k = touch ? std::max(0.4f * w, 200.0f) : std::min(w - 36.0f, 440.0f);
    std::size_t first = c.history.size();
    std::uint32_t total = 0;
    // Walks back from the newest line and stops at the first one that has faded out, which relies
    // on the history being ordered by age.
    for (std::size_t i = c.history.size(); i > 0; --i) {
      const ChatLine& line = c.history[i - 1];
      if (feed_visibility(line.age) <= 0.0f) break;
      const std::uint32_t n = layout::wrap_line_count(c.tree.text_scale, c.tree.font, 15, line.text, k);
      // The feed holds seven wrapped lines, but the newest message is taken whatever its length.
      // Example: messages of 3, 3 and 2 lines, newest first, show the first two, as the third
      // would make 8.
      if (first != c.history.size() && total + n > 7) break;
      total += n;
      first = i - 1;
    }
    tree::Builder b = c.tree.begin(root, root_style(o, false));
    c.shown = first < c.history.size();
    if (c.shown) {
      UiStyle feed;
      feed.spacing = 1;
      const std::uint64_t key = tree::named_key(b.key, "feed");
      const std::uint32_t box = b.push(key, NodeKind::Box, feed);
      // `last_node` is the node just pushed, so its size has to be set before anything else is
      // pushed.
      b.last_node().width = SizeRule::fixed(k);
      const auto saved = b.enter(box, key);
      for (std::size_t i = first; i < c.history.size(); ++i) {
        line_para(b, c.history[i], feed_visibility(c.history[i].age), k);
      }
      b.leave(saved, box);
    }
    // The feed gets the quiet input even when real input was passed, so clicks and keys do nothing
    // to it.
    handle_input(c.tree, none);
    return {};
  }

  c.shown = true;
  const float k = touch ? std::clamp(0.56f * w, 200.0f, 440.0f) : std::min(w - 36.0f, 440.0f);
  tree::Builder b = c.tree.begin(root, root_style(o, true));
  UiStyle chat_style;
  chat_style.spacing = 4;
  chat_style.cross = Align::Stretch;
  c.chat_key = tree::named_key(b.key, "chat");
  const std::uint32_t box = b.push(c.chat_key, NodeKind::Box, chat_style);
  b.last_node().width = SizeRule::fixed(k);
  const auto saved = b.enter(box, c.chat_key);
  // Gives the controls pushed from here on a height of 44 for fingers; it is set back to 0 before
  // the panel's box is left.
  b.control_height = touch ? 44.0f : 0.0f;

  UiStyle history;
  history.pad_left = history.pad_right = 6;
  history.pad_top = history.pad_bottom = 4;
  history.spacing = 1;
  history.panel = 8;
  c.history_key = tree::named_key(b.key, "history");
  const std::uint32_t scroll = b.push(c.history_key, NodeKind::Scroll, history);
  b.last_node().width = SizeRule::fill();
  // Example: a root 480 high gives 192, and one 720 high is held at 210.
  b.last_node().height = SizeRule::fixed(std::min(0.4f * h, 210.0f));
  const auto in_history = b.enter(scroll, c.history_key);
  if (c.history.empty()) {
    b.para("Nothing said yet.", 15, 0xff94adb9u, k - 12);
  } else {
    // Lines don't vanish here as they do in the feed: after 10 seconds they dim to 0.8. The 12 is
    // the box's padding of 6 on both sides.
    for (const ChatLine& line : c.history) line_para(b, line, line.age <= 10.0f ? 1.0f : 0.8f, k - 12);
  }
  b.leave(in_history, scroll);
  if (c.show_hint) {
    UiStyle hint;
    hint.pad_left = hint.pad_right = 6;
    hint.pad_top = hint.pad_bottom = 2;
    hint.panel = 8;
    const std::uint64_t key = tree::named_key(b.key, "hint");
    const std::uint32_t hb = b.push(key, NodeKind::Box, hint);
    const auto in_hint = b.enter(hb, key);
    b.label("Messages are kept 7 days for moderation.", 13, 2);
    b.leave(in_hint, hb);
  }
  // Cleared on each open frame, so no key from an earlier frame stays when the buttons are not
  // drawn. The field's and the "Send" button's keys are cleared below for the same reason.
  c.quick_keys = {};
  const bool quick_shown = o.method != 0;
  if (quick_shown) {
    UiStyle grid;
    grid.direction = Direction::Grid;
    grid.columns = 4;
    grid.spacing = 4;
    const std::uint64_t key = tree::named_key(b.key, "quick");
    const std::uint32_t qb = b.push(key, NodeKind::Box, grid);
    b.last_node().width = SizeRule::fill();
    const auto in_quick = b.enter(qb, key);
    for (std::size_t i = 0; i < kQuick.size(); ++i) {
      tree::ButtonData d;
      d.style = 2;
      d.text = b.tree->append_text(kQuick[i]);
      // Button `i` gets the key in slot `i`, which is how an activated key is turned back into a
      // message number below.
      c.quick_keys[i] = tree::index_key(b.key, i);
      b.push(c.quick_keys[i], NodeKind::Button, d);
    }
    b.leave(in_quick, qb);
  }
  c.field_key = c.send_key = 0;
  if (o.typing) {
    UiStyle row;
    row.direction = Direction::Row;
    row.spacing = 6;
    row.cross = Align::Center;
    const std::uint64_t key = tree::named_key(b.key, "line");
    const std::uint32_t rb = b.push(key, NodeKind::Box, row);
    b.last_node().width = SizeRule::fill();
    const auto in_row = b.enter(rb, key);
    c.field_key = b.text_field("field", c.typed_line,
                               o.method == 0 ? "Say something\u2026 (Enter to send, Esc to cancel)" : "Say something\u2026",
                               false, kTypedChars);
    b.fill();
    tree::ButtonData d;
    d.style = 2;
    d.text = b.tree->append_text("Send");
    c.send_key = tree::named_key(b.key, "send");
    b.push(c.send_key, NodeKind::Button, d);
    b.leave(in_row, rb);
  } else {
    b.label("Typed chat is off in this game: quick messages only.", 13, 4);
  }
  b.control_height = 0;
  b.leave(saved, box);

  if (o.typing) {
    c.tree.default_focus = c.field_key;
  } else if (quick_shown) {
    c.tree.default_focus = c.quick_keys[0];
  }
  if (c.just_opened) {
    c.just_opened = false;
    // With keyboard and mouse the field has the focus from the first frame, so the player can type
    // at once; with typing off the focus is cleared. Pad and touch are left with the default focus
    // set above.
    if (o.method == 0) c.tree.focus = o.typing ? std::optional(c.field_key) : std::nullopt;
  }
  if (c.scroll_to_end) {
    c.scroll_to_end = false;
    if (tree::ScrollState* s = c.tree.scroll_state(c.history_key)) {
      // The largest float stands for the end, so the content's height need not be known here. If
      // the tree has no scroll state for this key yet, one is added with that offset.
      s->offset = std::numeric_limits<float>::max();
    } else {
      c.tree.scrolls.push_back({.key = c.history_key, .offset = std::numeric_limits<float>::max()});
    }
  }

  handle_input(c.tree, *input);
  const auto& st = input->state;
  bool enter = false, sent = false;
  std::optional<std::uint8_t> quick;
  // The events are gathered first and acted on after the loop, so a submitted text is in
  // `typed_line` before it is sent, whichever event came first. If several quick buttons fire in
  // one frame, the first one counts.
  for (const tree::UiEvent& e : c.tree.events) {
    if (e.kind == tree::EventKind::TextSubmitted && e.key == c.field_key) c.typed_line = c.tree.edit.text;
    if (e.kind == tree::EventKind::EnterInField && e.key == c.field_key) enter = true;
    if (e.kind == tree::EventKind::Activated && o.typing && e.key == c.send_key) sent = true;
    if (e.kind == tree::EventKind::Activated && quick_shown) {
      for (std::size_t i = 0; i < c.quick_keys.size(); ++i) {
        if (e.key == c.quick_keys[i] && !quick) quick = static_cast<std::uint8_t>(i);
      }
    }
  }
  float scroll_by = 0;
  if (key_in(st.keys_pressed, Key::ArrowUp)) scroll_by -= 20.25f;
  if (key_in(st.keys_pressed, Key::ArrowDown)) scroll_by += 20.25f;
  if (st.pad_state) {
    const float y = st.pad_state->sticks[3];
    // Readings up to 0.25 are ignored so that a stick at rest does not scroll. A reading of 1 for
    // 0.016 seconds moves the offset by -6.72, towards older lines.
    if (std::fabs(y) > 0.25f) scroll_by += y * -420.0f * std::max(input->dt, 0.0f);
  }
  if (scroll_by != 0.0f) {
    if (tree::ScrollState* s = c.tree.scroll_state(c.history_key)) {
      // The upper bound is held at 0 or more, because content shorter than the viewport would
      // otherwise give `clamp` a range turned inside out.
      s->offset = std::clamp(s->offset + scroll_by, 0.0f, std::max(s->content - s->viewport, 0.0f));
    }
  }
  const bool pad_send = st.pad_state && (st.pad_state->pressed & (1u << 9)) != 0;
  const bool send = (o.typing && (enter || sent)) || pad_send;
  // A quick message goes before a send in the same frame, and the typed line is dropped with it.
  if (quick) {
    close(c);
    return {.text = std::nullopt, .quick = quick, .closed = true};
  }
  if (send) {
    // The line is cleaned before `close` empties it. If nothing is left after cleaning, the panel
    // still closes but no text is handed back.
    std::string line = ov_rules::chat::clean_chat_text(c.typed_line);
    close(c);
    ChatResult r{.text = std::nullopt, .quick = std::nullopt, .closed = true};
    if (!line.empty()) r.text = std::move(line);
    return r;
  }
  // Just a new press counts, not a button still held. This comes after the sends, so a message
  // sent in the same frame is not lost to the closing.
  const bool outside =
      (st.buttons_pressed & ov_platform::input::kLeftButton) != 0 && tree::pointer_outside(c.tree, c.chat_key);
  if (c.tree.back || outside) {
    close(c);
    return {.text = std::nullopt, .quick = std::nullopt, .closed = true};
  }
  return {};
}

}  // namespace ov_app::ui::screens::chat
