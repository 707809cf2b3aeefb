// One frame of the panel host: the generic layout every panel but the barber shares (built when what it shows
// changed, else taken from the copy kept of its last build), the default focus, the row commands of clicks,
// digits and pad buttons, the switch, and the closing rules by kind.
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/layout.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_devices/input/keys.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>

namespace ov_app::ui::screens::panels {
namespace {

using ov_platform::input::keys::Key;
using ov_sim::resources::PlayerInput;
using tree::Align;
using tree::Direction;
using tree::Justify;
using tree::NodeKind;
using tree::SizeRule;
using tree::UiStyle;

// The lists hold key codes as bytes, so the key is narrowed before the linear search. An empty
// list gives false.
bool key_in(const std::vector<std::uint8_t>& keys, Key key) {
  return std::find(keys.begin(), keys.end(), static_cast<std::uint8_t>(key)) != keys.end();
}

// One hint of the foot. A frame draws either `key` as a key cap or `pad` as a gamepad button, then
// `text`, so both must stand for the same action.
struct Hint {
  std::string_view key;
  std::uint8_t pad;
  std::string_view text;
};

// The arrays are static, so the returned span stays valid after the call. Set 0 and numbers
// without a case get the talk hints.
std::span<const Hint> hint_set(std::uint8_t set) {
  static constexpr std::array<Hint, 2> kTalkHints = {{{"1\u20139", 0, "ask"}, {"Esc", 1, "leave"}}};
  static constexpr std::array<Hint, 4> kShopHints = {
      {{"Enter", 0, "buy or sell one"}, {"Shift", 2, "the stack"}, {"Tab", 5, "the other side"}, {"Esc", 1, "back"}}};
  static constexpr std::array<Hint, 4> kStashHints = {
      {{"Enter", 0, "take or put"}, {"Shift", 2, "all"}, {"Tab", 5, "the other side"}, {"Esc", 1, "back"}}};
  static constexpr std::array<Hint, 3> kBoardHints = {
      {{"Enter", 0, "take or hand over"}, {"Del", 2, "drop"}, {"Esc", 1, "leave"}}};
  switch (set) {
    case 1: return kShopHints;
    case 2: return kStashHints;
    case 3: return kBoardHints;
    default: return kTalkHints;
  }
}

// A spacer of zero height. Its key is made from the builder's current key and `name`, so two
// spacers under one parent need different names.
void space(tree::Builder& b, SizeRule width, std::string_view name) {
  b.push(tree::named_key(b.key, name), NodeKind::Space, tree::SpaceData{});
  b.last_node().width = width;
  b.last_node().height = SizeRule::fixed(0);
}

tree::EntrySpec entry_of(const PanelRow& row, std::uint8_t hotkey) {
  tree::EntrySpec e;
  e.texts = {row.tag, row.title, row.detail, row.note, row.side_text};
  e.tag_colour = row.tag_colour;
  e.title_colour = row.title_colour;
  e.stack = row.count;
  // The colour names shift by one here: the row's note colour goes to the entry's value, and its
  // side colour to the entry's note.
  e.value_colour = row.note_colour;
  e.note_colour = row.side_colour;
  e.hotkey = hotkey;
  e.item = row.icon;
  e.dimmed = row.dimmed;
  return e;
}

// The generic layout (see the file comment); records the frame's keys in the state.
void build_tree(PanelState& s, const UiInput& input, std::array<float, 2> root) {
  const PanelModel& m = s.model;
  const PanelKind kind = s.top().value_or(kTalk);
  const float w = root[0], h = root[1];
  // A height of 480 itself counts as small. The small layout moves the switch and the back button
  // into the head and leaves out the heading and the foot, which gives the list more room.
  const bool small = h <= 480;
  const auto method = input.state.last_device;
  const bool touch = method == ov_platform::input::InputDevice::Touch;
  const bool pad = method == ov_platform::input::InputDevice::Gamepad;
  const bool keys = method == ov_platform::input::InputDevice::KeyboardMouse;
  const float control = touch ? 44.0f : 0.0f;

  UiStyle root_style;
  root_style.cross = Align::Center;
  if (kind == kTalk) {
    root_style.pad_top = root_style.pad_bottom = 10;
    root_style.justify = Justify::End;
  } else {
    root_style.justify = Justify::Center;
  }
  tree::Builder b = s.tree.begin(root, root_style);
  // The state outlives a build, so these are emptied first; otherwise a panel without a switch
  // would keep the tab key of the last one. `back_key` needs no reset, because each build sets it,
  // in the head when small and in the foot when not.
  s.tabs_shown = false;
  s.tabs_key = 0;
  s.row_keys.clear();
  s.row_buttons.clear();

  // A root 800 wide gives a panel of 720 with text wrapped at 688; 640 gives 608 and 576. Below
  // 232 the panel stays at 200.
  const float panel_w = std::clamp(w - 32.0f, 200.0f, 720.0f);
  const float text_w = panel_w - 32.0f;
  const float v = small ? 8.0f : 12.0f;
  const kit::OpenPanel panel = kit::open_panel(b, panel_w, 6, 16, v);
  s.panel_key = panel.key;
  b.control_height = control;

  // The head.
  UiStyle row_style;
  row_style.direction = Direction::Row;
  row_style.spacing = 8;
  row_style.cross = Align::Center;
  const std::uint64_t head_key = tree::named_key(b.key, "head");
  const std::uint32_t head = b.push(head_key, NodeKind::Box, row_style);
  const auto saved_head = b.enter(head, head_key);
  b.para(m.title, kind == kTalk ? 15.0f : 17.0f, kGold, 0);
  // Dereferences `tab1`, so both callers test it first. The key recorded here is what `run`
  // compares with the `ChoiceChanged` events.
  const auto tabs = [&] {
    s.tabs_key = b.tabs("sides", {*m.tab1, m.tab2}, m.selected_tab, 0);
    s.tabs_shown = true;
  };
  if (small && m.tab1) tabs();
  space(b, SizeRule::fill(), "gap");
  UiStyle right_style;
  right_style.direction = Direction::Row;
  right_style.spacing = 4;
  right_style.cross = Align::Center;
  b.icon_text(NodeKind::Box, right_style, {m.right, m.right_colour, m.right_is_gold});
  if (small) s.back_key = b.button("back", m.back_label, 2);
  b.leave(saved_head, head);

  for (const PanelLine& line : m.lines) {
    std::optional<tree::Builder::Highlight> hl;
    // The offsets are narrowed to 32 bits. A pair whose second value does not fit is dropped and
    // the line is drawn plain.
    if (line.highlight && line.highlight->second <= 0xffffffffu) {
      hl = tree::Builder::Highlight{static_cast<std::uint32_t>(line.highlight->first),
                                    static_cast<std::uint32_t>(line.highlight->second), line.highlight_colour};
    }
    b.para(line.text, line.size, line.colour, text_w, hl);
  }
  if (!small) {
    if (m.tab1) {
      tabs();
      b.last_node().width = SizeRule::fill();
    }
    if (!m.list_heading.empty()) b.para(m.list_heading, 14, kMuted, text_w);
  }

  // The rows.
  const auto push_rows = [&](bool numbered) {
    const bool any_button = std::any_of(m.rows.begin(), m.rows.end(), [](const PanelRow& r) { return r.button_label; });
    for (std::size_t i = 0; i < m.rows.size(); ++i) {
      const PanelRow& row = m.rows[i];
      if (row.section) b.para(*row.section, 14, kMuted, 0);
      UiStyle pair_style;
      pair_style.direction = Direction::Row;
      pair_style.spacing = 6;
      pair_style.cross = Align::Stretch;
      const std::uint64_t pair_key = tree::index_key(b.key, i);
      // A row that does not act leaves its box and its entry without the enabled flag. The flag is
      // set again before the button, which can therefore work on a row that does nothing itself.
      b.flags = row.acts ? tree::kEnabled : 0;
      const std::uint32_t pair = b.push(pair_key, NodeKind::Box, pair_style);
      b.fill();
      const auto saved_pair = b.enter(pair, pair_key);
      // Row 0 gets 1 and row 8 gets 9; from row 9 on it is 0, in step with the digits that `run`
      // reads.
      const std::uint8_t hotkey = numbered && i < 9 ? static_cast<std::uint8_t>(i + 1) : 0;
      s.row_keys.push_back(b.entry(entry_of(row, hotkey)));
      b.fill();
      b.flags = tree::kEnabled;
      if (row.button_label) {
        const std::uint64_t k = b.button("alt", *row.button_label, 2);
        b.last_node().width = SizeRule::fixed(112);
        b.last_node().height = SizeRule::fill();
        s.row_buttons.push_back({true, k});
      } else {
        // Once one row has a button, the rows without one reserve the same 112, so that their
        // entries end at the same edge.
        if (any_button) space(b, SizeRule::fixed(112), "alt");
        s.row_buttons.push_back({false, 0});
      }
      b.leave(saved_pair, pair);
    }
    b.flags = tree::kEnabled;
  };
  if (kind == kTalk) {
    UiStyle asks;
    asks.direction = Direction::Grid;
    asks.columns = w <= 600 ? 2 : 3;
    asks.spacing = 4;
    asks.cross = Align::Stretch;
    const std::uint64_t k = tree::named_key(b.key, "asks");
    const std::uint32_t box = b.push(k, NodeKind::Box, asks);
    const auto saved = b.enter(box, k);
    push_rows(keys);
    b.leave(saved, box);
  } else {
    // The list's height: what the rest leaves of the screen.
    const float touch_b = touch ? 44.0f : 0.0f;
    // This sum repeats the sizes of everything around the list. An element added to the panel
    // needs its share here, or the panel grows past the screen. The small head counts 36, or 50
    // for touch, because it holds the back button.
    float used = small ? std::max(touch_b, 30.0f) + 6.0f : 30.0f;
    used += 2 * v + 2;
    for (const PanelLine& line : m.lines) {
      // Lines are counted as wrapped at the width they are drawn with: one unwrapped line of size
      // 13 takes 13 * 1.3 + 6 = 22.9.
      used += static_cast<float>(
                  layout::wrap_line_count(s.tree.text_scale, s.tree.font, line.size, line.text, text_w)) *
                  line.size * 1.3f +
              6.0f;
    }
    if (!small) {
      if (m.tab1) used += std::max(touch_b, 32.0f) + 6.0f;
      // One line of the heading at size 14: 14 * 1.3 + 6 = 24.2.
      if (!m.list_heading.empty()) used += 24.2f;
      used += std::max(touch_b, 30.0f) + 6.0f;
    }
    // At 800 by 600 without touch, a shop with one line of size 13, a switch and a heading has
    // used 177.1, so the list gets 600 - 24 - 183.1 = 392.9. The floor of 80 keeps some list when
    // long lines use up a low screen.
    const float list_h = std::max(h - (small ? 12.0f : 24.0f) - (used + 6.0f), 80.0f);
    UiStyle list_style;
    list_style.spacing = 4;
    list_style.cross = Align::Stretch;
    const std::uint64_t k = tree::named_key(b.key, "list");
    const std::uint32_t list = b.push(k, NodeKind::Scroll, list_style);
    b.last_node().width = SizeRule::fill();
    b.last_node().height = SizeRule::fixed(list_h);
    const auto saved = b.enter(list, k);
    if (m.rows.empty()) {
      b.para(m.empty_text, 14, kFaint, text_w - 12);
    } else {
      // Rows of the board show no digits, because `run` ignores the digit keys there.
      push_rows(kind != kWatch && keys);
    }
    b.leave(saved, list);
  }

  if (!small) {
    UiStyle foot_style;
    foot_style.direction = Direction::Row;
    foot_style.spacing = 6;
    foot_style.cross = Align::Center;
    const std::uint64_t k = tree::named_key(b.key, "foot");
    const std::uint32_t foot = b.push(k, NodeKind::Box, foot_style);
    const auto saved = b.enter(foot, k);
    if (!touch) {
      std::size_t n = 0;
      for (const Hint& hint : hint_set(m.hints)) {
        if (pad) {
          b.push(tree::index_key(b.key, n), NodeKind::PadButton, tree::PadButtonData{hint.pad});
        } else {
          b.push(tree::index_key(b.key, n), NodeKind::KeyCap, tree::KeyCapData{b.tree->append_text(hint.key)});
        }
        b.label(hint.text, 13, 4);
        // The 100 keeps the spacer's key apart from the key of the cap or pad button, which is
        // made from `n` under the same parent.
        b.push(tree::index_key(b.key, 100 + n), NodeKind::Space, tree::SpaceData{});
        b.last_node().width = SizeRule::fixed(4);
        b.last_node().height = SizeRule::fixed(0);
        ++n;
      }
    }
    space(b, SizeRule::fill(), "gap");
    s.back_key = b.button("back", m.back_label, 2);
    b.leave(saved, foot);
  }
  b.control_height = 0;
  b.leave(panel.saved, panel.index);
  s.tree.default_focus = s.row_keys.empty() ? std::optional(s.back_key) : std::optional(s.row_keys.front());
}

// The copy is a plain copy of memory: nothing in a node or an entry owns storage.
static_assert(std::is_trivially_copyable_v<tree::UiNode> && std::is_trivially_copyable_v<tree::EntryRecord>);

// The frame's tree: the kept copy when it was built from what this frame shows, else built (and kept). The
// frame's keys in the state are those of the copy's build, which no other path writes.
void frame_tree(PanelState& s, const UiInput& input, std::array<float, 2> root) {
  KeptTree& k = s.kept;
  // Whatever `build_tree` reads must be represented here. The model stands in by its build count,
  // not its content, so a model changed without a new build count would go on showing the old
  // tree. Focus, pointer and wheel are left out because the build does not read them.
  const KeptTree::From from{s.model_builds, s.top().value_or(kTalk), root, input.state.last_device,
                            s.tree.text_scale, s.tree.font};
  if (k.from == from) {
    // What `UiTree::begin` and the build leave, without building.
    s.tree.nodes = k.nodes;
    s.tree.text = k.text;
    s.tree.entries = k.entries;
    s.tree.size = root;
    s.tree.default_focus = s.row_keys.empty() ? std::optional(s.back_key) : std::optional(s.row_keys.front());
  } else {
    build_tree(s, input, root);
    ++s.tree_builds;
    k.from = from;
    k.nodes = s.tree.nodes;
    k.text = s.tree.text;
    k.entries = s.tree.entries;
  }
  // Done after both branches, when the row keys are those of the tree being shown. Without rows
  // the request is dropped and the focus stays as it was.
  if (s.focus_first_row) {
    s.focus_first_row = false;
    if (!s.row_keys.empty()) s.tree.focus = s.row_keys.front();
  }
}

PlayerInput record(std::uint32_t player) {
  PlayerInput r;
  r.player = player;
  return r;
}

void push_act(PanelState& s, std::uint32_t player, std::uint8_t act, std::uint8_t a, std::uint8_t b, std::uint8_t c,
              std::uint32_t value) {
  PlayerInput r = record(player);
  r.command = act;
  r.p1 = a;
  r.p2 = b;
  r.p3 = c;
  r.p4 = value;
  s.commands.push_back(r);
}

void push_talk(PanelState& s, std::uint32_t player, std::uint8_t topic) {
  PlayerInput r = record(player);
  r.talk = ov_sim::resources::TalkInput{.person = s.partner, .ask = topic};
  s.commands.push_back(r);
}

// Every call drops the old status and asks for a new model, which the next `run` builds. Opening
// the stash or the barber only changes the stack and sends no record.
void carry_out(PanelState& s, std::uint32_t player, const PanelCommand& c) {
  s.status.clear();
  s.refresh = true;
  const auto act = [&](std::uint8_t code) { push_act(s, player, code, c.a, c.b, 0, c.value); };
  switch (c.kind) {
    case CommandKind::Ask:
      if (s.talk_partner()) {
        // A topic above 8 is still sent and kept as pending, but does not count as the last topic.
        s.last_topic = c.a <= 8 ? c.a : kNoTopic;
        s.pending_topic = c.a;
        push_talk(s, player, c.a);
      }
      break;
    case CommandKind::Buy: act(8); break;
    case CommandKind::Sell: act(9); break;
    case CommandKind::Bed: push_act(s, player, 10, 0, c.b, 0, c.value); break;
    case CommandKind::Haggle: act(11); break;
    case CommandKind::OpenStash: open(s, kStash); break;
    case CommandKind::OpenBarber: open(s, kBarber); break;
    case CommandKind::TakeNotice: push_act(s, player, 18, 0, c.b, 0, c.value); break;
    case CommandKind::HandOver: push_act(s, player, 20, 0, c.b, 0, c.value); break;
    case CommandKind::DropNotice: push_act(s, player, 19, 0, c.b, 0, c.value); break;
    // Both purchases share command 5: a supply sets p1 to 1 and puts its number in p2, an offer
    // sets p3 to 1 and puts its number in p4.
    case CommandKind::BuySupply: push_act(s, player, 5, 1, c.a, 0, 0); break;
    case CommandKind::BuyOffer: push_act(s, player, 5, 0, 0, 1, c.a); break;
    case CommandKind::SellTrader: act(6); break;
    case CommandKind::TakeOut: act(17); break;
    case CommandKind::PutIn: act(16); break;
    default: break;
  }
}

void close_top(PanelState& s, std::uint32_t player) {
  // An empty stack falls into the talk case, so the `pop_back` below never meets one.
  switch (s.top().value_or(kTalk)) {
    case kTalk:
      // `push_talk` reads the partner from the state, so the farewell is recorded before
      // everything closes.
      if (s.talk_partner()) push_talk(s, player, 7);
      close_all(s);
      return;
    case kShop:
      push_act(s, player, 12, 0, 0, 0, 0);
      back_to_talk(s);
      return;
    case kWatch:
      push_act(s, player, 21, 0, 0, 0, 0);
      back_to_talk(s);
      return;
    case kTrader: close_all(s); return;
    default:  // the stash, the barber and kinds no panel draws
      s.stack.pop_back();
      // `saved` holds a focus per stack level. Cut to the new height, its last value belongs to
      // the panel just uncovered; it is put back after the reset so that the reset cannot undo it.
      s.saved.resize(s.stack.size());
      reset_interaction(s.tree);
      s.tree.focus = s.saved.empty() ? std::nullopt : s.saved.back();
      s.refresh = true;
      return;
  }
}

}  // namespace

// The returned span views `s.commands`, which the next call clears, so a caller that keeps the
// records must copy them. Model, tree, input and commands follow in that order; a refresh asked
// for by a command shows one frame later.
std::span<const PlayerInput> run(PanelState& s, std::uint32_t player, const UiInput& input, std::array<float, 2> root,
                                 bool interact_pressed) {
  s.commands.clear();
  if (s.stack.empty()) return s.commands;
  if (s.refresh) {
    build_model(s);
    s.refresh = false;
  }
  if (s.top() == kBarber) {
    const bool works = s.barber && s.shop && s.shop->served && !s.shop->after_hours;
    barber::build(s.barber_state, s.tree, {s.knight_looks, s.barber, s.gold, works, s.portraits}, root);
    handle_input(s.tree, input);
    const barber::BarberAct act = barber::apply(s.barber_state, s.tree);
    // Closing wins when both come in one frame. Paying leaves the barber open.
    if (act.close) {
      close_top(s, player);
    } else if (act.pay) {
      push_act(s, player, 22, (*act.pay)[0], (*act.pay)[1], (*act.pay)[2], 0);
      s.refresh = true;
    }
    return s.commands;
  }
  frame_tree(s, input, root);
  handle_input(s.tree, input);

  const auto& st = input.state;
  const PanelKind kind = *s.top();
  // Shift counts while it is held, but Delete and the pad button only in the frame of the press.
  // Bit 2 matches the pad number 2 in the hint sets.
  const bool shift = key_in(st.keys_held, Key::ShiftLeft) || key_in(st.keys_held, Key::ShiftRight);
  const bool alt_action = st.pad_state && (st.pad_state->pressed & (1u << 2)) != 0;
  const bool del = key_in(st.keys_pressed, Key::Delete);
  const auto pick = [&](const PanelRow& row) { return shift && !row.shift_command.none() ? row.shift_command : row.command; };

  PanelCommand chosen;
  bool back_clicked = false;
  std::optional<std::uint64_t> side_change;
  // Clicks, digits and the alternate action are read in this order and each overwrites `chosen`,
  // so a frame carries out one command at most.
  for (const tree::UiEvent& e : s.tree.events) {
    if (e.kind == tree::EventKind::Activated) {
      if (e.key == s.back_key) back_clicked = true;
      for (std::size_t i = 0; i < s.row_keys.size() && i < s.model.rows.size(); ++i) {
        if (e.key == s.row_keys[i]) chosen = pick(s.model.rows[i]);
        if (s.row_buttons[i].present && e.key == s.row_buttons[i].key) chosen = s.model.rows[i].button_command;
      }
    } else if (e.kind == tree::EventKind::ChoiceChanged && s.tabs_shown && e.key == s.tabs_key) {
      side_change = e.index == 0 ? 0 : 1;
    }
  }
  if (kind != kWatch) {
    for (std::uint8_t d = 1; d <= 9; ++d) {
      // Relies on the digit codes being consecutive: 3 is `Digit1` + 2 and picks row 2.
      if (!key_in(st.keys_pressed, static_cast<Key>(static_cast<std::uint8_t>(Key::Digit1) + d - 1))) continue;
      const std::size_t i = d - 1;
      if (i >= s.model.rows.size() || i >= s.row_keys.size() || !s.model.rows[i].acts) continue;
      chosen = pick(s.model.rows[i]);
      s.tree.focus = s.row_keys[i];
    }
  }
  if (s.tree.focus) {
    for (std::size_t i = 0; i < s.row_keys.size() && i < s.model.rows.size(); ++i) {
      const bool on_row = *s.tree.focus == s.row_keys[i] ||
                          (s.row_buttons[i].present && *s.tree.focus == s.row_buttons[i].key);
      if (!on_row) continue;
      const PanelRow& row = s.model.rows[i];
      if (kind == kWatch) {
        // On the board the alternate action can only drop a notice; a button with another command
        // needs a click or an activation.
        if ((alt_action || del) && row.button_label && row.button_command.kind == CommandKind::DropNotice) {
          chosen = row.button_command;
        }
      } else if (alt_action && row.acts) {
        chosen = row.shift_command.none() ? row.command : row.shift_command;
      }
    }
  }

  // The switch.
  const bool tab_key = key_in(st.keys_pressed, Key::Tab);
  std::optional<std::uint8_t> side;
  if (s.tabs_shown && side_change) {
    side = static_cast<std::uint8_t>(*side_change);
  } else if (s.model.tab1 && tab_key) {
    // Tab flips the side, 0 to 1 and 1 to 0, while a click names it and wins over Tab. Stash and
    // shop each keep their own side.
    side = (kind == kStash ? s.stash_side : s.shop_side) == 0 ? 1 : 0;
  }
  if (side) {
    (kind == kStash ? s.stash_side : s.shop_side) = *side;
    s.refresh = true;
    // The rows of the new side do not exist until the next build, so the focus move is left to
    // `frame_tree`. A switch by mouse outside keyboard navigation leaves the focus alone.
    s.focus_first_row = tab_key || s.tree.keyboard_nav;
  }

  // Closing beats a chosen command, so a purchase picked in the same frame is not sent. The
  // interact key closes a talk or the board but leaves a shop open.
  const bool closing = s.tree.back || back_clicked || (interact_pressed && (kind == kTalk || kind == kWatch));
  if (closing) {
    close_top(s, player);
  } else if (!chosen.none()) {
    carry_out(s, player, chosen);
  }
  return s.commands;
}

}  // namespace ov_app::ui::screens::panels
