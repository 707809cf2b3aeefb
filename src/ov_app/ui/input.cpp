/*
 * Turns one frame of pointer, touch, pad and keyboard state into changes of the UI tree and a list
 * of events. handle_input first lays the tree out, so that hit tests use this frame's rects, then
 * mirrors the platform's text edit and runs the pointer, touch and key steps. The field step
 * follows them because it starts or ends text editing from the focus they leave behind. Focus,
 * hover, press, drag and the edited field are remembered as node keys and looked up again when
 * needed. Requests to the platform's text input gather in the tree until hand_text_input passes
 * them on and clears them.
 */
#include "ov_app/ui/input.hpp"

#include "ov_app/ui/layout.hpp"
#include "ov_app/ui/text.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_app::ui {
namespace {

using ov_platform::input::InputFrame;
using ov_platform::input::keys::Key;
using tree::EventKind;
using tree::kNone;
using tree::NodeKind;
using tree::UiEvent;
using tree::UiNode;
using tree::UiTree;

// Counts activations that acted on something, until take_activations reads and zeroes it. The
// count belongs to one thread, so it has to be read on the thread that handles the input.
thread_local std::uint32_t activations = 0;

// Pad button bits of the platform's masks.
constexpr std::uint32_t kPadConfirm = 1u << 0;
constexpr std::uint32_t kPadBack = 1u << 1;
constexpr std::uint32_t kPadLeftShoulder = 1u << 4;
constexpr std::uint32_t kPadRightShoulder = 1u << 5;
constexpr std::uint32_t kPadUp = 1u << 12;
constexpr std::uint32_t kPadDown = 1u << 13;
constexpr std::uint32_t kPadLeft = 1u << 14;
constexpr std::uint32_t kPadRight = 1u << 15;

// The four directions index kDirs in spatial_move, so their order must match that table; kNoDir
// lies outside it and must not be passed there.
constexpr std::uint8_t kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kNoDir = 0xFF;
// Touch gesture modes; `kTouchIdle` is a drag that found no scroll box and does nothing more.
constexpr std::uint64_t kTouchUndecided = 0, kTouchSlider = 1, kTouchScroll = 2, kTouchIdle = 3;
// A gesture's phase is 0 when it began on no control, 1 when it began on one, and this value while
// no touch is followed.
constexpr std::uint64_t kGestureNone = 2;

// How long a button with a confirm text waits for its second activation before handle_input
// disarms it.
constexpr float kArmSeconds = 3.0f;
// A held direction fires at once, again after 0.35 s and then every 0.11 s, so at about 0, 0.35,
// 0.46 and 0.57 s.
constexpr float kRepeatFirst = 0.35f;
constexpr float kRepeatNext = 0.11f;
// caret_at measures with this size. It has to equal edit::kFieldTextSize, or a click would pick
// another character than the one caret_offset measures at that place.
constexpr float kFieldTextSize = 18.0f;

bool has(const std::vector<std::uint8_t>& keys, Key k) {
  return std::find(keys.begin(), keys.end(), ov_platform::input::keys::code(k)) != keys.end();
}

void raise(UiTree& t, std::uint64_t key, EventKind kind) {
  UiEvent e;
  e.key = key;
  e.kind = kind;
  t.events.push_back(e);
}

bool is_choice_group(NodeKind k) { return k == NodeKind::Choice || k == NodeKind::ChoiceLarge; }

// The node that takes focus for `index`: the group of a choice item, else the node.
std::uint32_t target_of(const UiTree& t, std::uint32_t index) {
  const UiNode& n = t.node(index);
  if (n.kind == NodeKind::ChoiceItem && n.parent != kNone && is_choice_group(t.node(n.parent).kind)) {
    return n.parent;
  }
  return index;
}

bool can_focus(const UiNode& n) { return n.enabled() && tree::is_focusable(n.kind); }

// Resolves a remembered key against the present nodes; a node that is gone, disabled or of a kind
// that takes no focus gives nothing.
std::optional<std::uint32_t> focusable_by_key(const UiTree& t, std::optional<std::uint64_t> key) {
  if (!key) return std::nullopt;
  const auto i = t.find(*key);
  if (i && can_focus(t.node(*i))) return i;
  return std::nullopt;
}

// The rect is x, y, width, height, but the clip is left, top, right, bottom. Far edges are
// excluded, so a point on the edge shared by two neighbours belongs to just one of them.
bool contains(const UiNode& n, float px, float py) {
  return n.rect[0] <= px && px < n.rect[0] + n.rect[2] && n.rect[1] <= py && py < n.rect[1] + n.rect[3] &&
         n.clip[0] <= px && px < n.clip[2] && n.clip[1] <= py && py < n.clip[3];
}

// Searches from the last node back, so the later of two overlapping controls wins. Disabled
// controls are passed over and do not shield what lies under them, and an item whose group is
// disabled cannot be hit.
std::optional<std::uint32_t> hit_test(const UiTree& t, float px, float py) {
  for (std::size_t i = t.nodes.size(); i-- > 0;) {
    const UiNode& n = t.nodes[i];
    if (!tree::is_control(n.kind) || !n.enabled()) continue;
    const auto index = static_cast<std::uint32_t>(i);
    if (!t.node(target_of(t, index)).enabled()) continue;
    if (contains(n, px, py)) return index;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> scroll_at(const UiTree& t, float px, float py) {
  for (std::size_t i = t.nodes.size(); i-- > 0;) {
    if (t.nodes[i].kind == NodeKind::Scroll && contains(t.nodes[i], px, py)) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

// Content of 500 in a viewport of 400 can scroll by 100; content that fits gives 0, which pins the
// offset there.
float max_offset(const tree::ScrollState& s) { return std::max(s.content - s.viewport, 0.0f); }

// Adds a state on first use. The append may move the other states, so do not hold a returned
// reference across another call.
tree::ScrollState& scroll_state_of(UiTree& t, std::uint64_t key) {
  if (tree::ScrollState* s = t.scroll_state(key)) return *s;
  return t.scrolls.emplace_back(tree::ScrollState{key});
}

// The track begins 8 units inside the node and is 82 shorter than it: for a node at x 100 and 282
// wide, x 208 gives (208 - 108) / 200 = 0.5, the middle of the range. The lower bound of 1 keeps a
// narrow node from dividing by zero or a negative width.
void slider_from_x(UiTree& t, std::uint32_t index, float x) {
  const UiNode& n = t.node(index);
  if (n.kind != NodeKind::Slider) return;
  const auto& d = n.as<tree::SliderData>();
  const float f = ov_base::clamp((x - (n.rect[0] + 8)) / std::max(n.rect[2] - 82, 1.0f), 0.0f, 1.0f);
  set_slider(t, index, d.min + f * (d.max - d.min));
}

// Focus can move before field_step updates the edited field, so within a frame the two may name
// different nodes; both have to agree here.
bool edits_focus(const UiTree& t) { return t.editing && t.focus && *t.editing == *t.focus; }

std::array<float, 4> scaled(const std::array<float, 4>& r, float s) { return {r[0] * s, r[1] * s, r[2] * s, r[3] * s}; }

// Step 4: the platform's view of the edited field mirrored into the tree.
void mirror_edit(UiTree& t, const InputFrame& state) {
  if (!t.editing) return;
  const auto& view = state.text_view;
  // edit_started stays set until hand_text_input passes the start request on. Up to then a missing
  // view means that the edit has not begun, not that it was lost.
  if (!view && !t.edit_started) {
    // The platform stopped editing on its own: text input was lost.
    if (t.focus == t.editing) t.focus.reset();
    t.editing.reset();
    t.edit_started = false;
    return;
  }
  // A view that arrives before the start request went out cannot be the answer to it, so it is not
  // copied into the new edit.
  if (!view || t.edit_started) return;
  const auto index = t.find(*t.editing);
  if (!index || t.node(*index).kind != NodeKind::TextField) return;
  const std::uint64_t mode = view->composition ? 1 : 0;
  tree::EditState& e = t.edit;
  // The platform keeps its text valid and its offsets on boundaries; the mirror makes sure of it, so that
  // nothing a platform reports can put a range of the tree off a boundary.
  std::string scratch;
  const std::string_view shown = text::clean(view->text, scratch);
  // Compares with the text mirrored last time, so this must come before e.text is assigned below.
  // Text still under composition is not submitted.
  e.submitted = mode == 0 && shown != e.text;
  e.mode = mode;
  e.marked = {0, 0};
  if (view->composition) {
    const std::size_t a = text::snap_back(shown, view->composition->first);
    e.marked = {a, std::max(a, text::snap_back(shown, view->composition->second))};
  }
  e.text.assign(shown);
  e.cursor = text::snap_back(e.text, view->cursor);
  e.anchor = text::snap_back(e.text, view->anchor);
  if (e.submitted) {
    const tree::TextRange range = t.append_text(e.text);
    t.node(*index).as<tree::TextFieldData>().text = range;
    raise(t, *t.editing, EventKind::TextSubmitted);
    t.caret_clock = 0;
  } else if (mode == 0 && t.text_of(t.node(*index).as<tree::TextFieldData>().text) != e.text) {
    // The screen changed the field's text: edit it afresh from there, keeping the caret.
    t.caret_request = std::make_pair(*t.editing, e.cursor);
    // With no edited field, field_step starts a new edit later in this frame if the field still
    // has the focus, and applies the caret request made here.
    t.editing.reset();
    t.edit_ended = true;
  }
}

// Lets boxes glide on after a flick. Speed falls by a factor of e^-4 per second, so 1000 units/s
// is about 670 after 0.1 s. The glide ends below 10 units/s or at either end of the content.
void kinetic(UiTree& t, float dt) {
  for (tree::ScrollState& s : t.scrolls) {
    if (s.velocity == 0) continue;
    // A box being dragged is moved by touch_step alone; gliding as well would move it twice. Its
    // velocity is kept for the release.
    if (t.touch.phase != kGestureNone && t.touch.mode == kTouchScroll && t.touch.key == s.key) continue;
    const float top = max_offset(s);
    s.offset = ov_base::clamp(s.offset + s.velocity * dt, 0.0f, top);
    s.velocity *= static_cast<float>(std::exp(-4.0 * static_cast<double>(dt)));
    if (std::abs(s.velocity) < 10 || s.offset <= 0 || s.offset >= top || !std::isfinite(s.velocity)) s.velocity = 0;
  }
}

void pointer_step(UiTree& t, const UiInput& in) {
  const InputFrame& st = in.state;
  // Losing the pointer drops the press and the drag, so a button released meanwhile activates
  // nothing when the pointer returns. The focus is left as it was.
  if (!st.pointer || st.grabbed) {
    t.hover.reset();
    t.last_pointer.reset();
    t.press.reset();
    t.drag.reset();
    return;
  }
  const float px = (*st.pointer)[0] / in.pixel_scale, py = (*st.pointer)[1] / in.pixel_scale;
  // The first position after the pointer appears is no movement, so a pointer that merely rests
  // over a control does not take the focus from the keyboard.
  const bool moved = t.last_pointer && std::hypot(px - (*t.last_pointer)[0], py - (*t.last_pointer)[1]) > 0.01f;
  t.last_pointer = std::array<float, 2>{px, py};
  const std::optional<std::uint32_t> hit = hit_test(t, px, py);
  const std::uint32_t target = hit ? target_of(t, *hit) : 0;  // the node a hit acts on; read only with a hit
  // Items of a choice group hover under the group's key, so passing from one item to the next does
  // not restart the hover time.
  const std::optional<std::uint64_t> hover = hit ? std::optional(t.node(target).key) : std::nullopt;
  if (hover != t.hover) t.hover_time = 0;
  t.hover = hover;
  // While a field is being edited, hovering leaves the focus alone, as moving it would make
  // field_step end the edit.
  if (moved && hit && !edits_focus(t)) {
    t.focus = t.node(target).key;
    t.keyboard_nav = false;
  }
  const bool down = (st.buttons_pressed & ov_platform::input::kLeftButton) != 0;
  const bool held = (st.buttons_held & ov_platform::input::kLeftButton) != 0;
  if (down) {
    t.keyboard_nav = false;
    if (hit) {
      const UiNode& n = t.node(*hit);
      // The press remembers the item itself while the focus goes to its group, so that releasing
      // over a different item of the same group does not count as a click.
      t.press = n.key;
      t.focus = t.node(target).key;
      if (n.kind == NodeKind::Slider) {
        t.drag = n.key;
        slider_from_x(t, *hit, px);
      }
      if (n.kind == NodeKind::TextField) caret_at(t, *hit, px);
    } else {
      t.tap_empty = std::array<float, 2>{px, py};
      t.press.reset();
      // Dropping the focus is what ends the edit: field_step finds no focused field later in this
      // frame and requests the stop.
      if (edits_focus(t)) t.focus.reset();
    }
  } else if (held) {
    if (t.drag) {
      if (const auto i = t.find(*t.drag)) slider_from_x(t, *i, px);
    }
  } else {
    // A click acts on release, and only over the node that was pressed, so sliding off cancels it.
    // A press and release inside one frame take the `down` branch and activate on the next frame.
    // Slider drags are left out because they have already set their value.
    if (t.press && !t.drag && hit && t.node(*hit).key == *t.press) activate(t, *hit);
    t.press.reset();
    t.drag.reset();
  }
  if ((st.buttons_pressed & ov_platform::input::kRightButton) != 0 && hit) {
    raise(t, t.node(target).key, EventKind::Secondary);
  }
  if (st.wheel != 0) {
    if (const auto s = scroll_at(t, px, py)) {
      tree::ScrollState& state = scroll_state_of(t, t.node(*s).key);
      state.offset = ov_base::clamp(state.offset + st.wheel * 40, 0.0f, max_offset(state));
      // Without this, an earlier flick would go on moving the box after the wheel has placed it.
      state.velocity = 0;
    }
  }
}

void end_gesture(UiTree& t) { t.touch.phase = kGestureNone; }

// Follows one finger at a time. Its gesture starts undecided, then becomes a slider drag, a scroll
// or an idle drag, or it stays undecided and ends as a tap or a long press.
void touch_step(UiTree& t, const UiInput& in, float dt) {
  using ov_platform::input::TouchPhase;
  const auto& touches = in.state.touches;
  // The followed touch may vanish without an end or cancel being reported. Its gesture is dropped
  // here, or it would keep later touches from starting one.
  if (t.touch.phase != kGestureNone &&
      std::none_of(touches.begin(), touches.end(), [&](const auto& r) { return r.id == t.touch.id; })) {
    end_gesture(t);
  }
  for (const auto& r : touches) {
    const float px = r.position[0] / in.pixel_scale, py = r.position[1] / in.pixel_scale;
    const float move_y = r.movement[1] / in.pixel_scale;
    tree::TouchGesture& g = t.touch;
    if (r.phase == TouchPhase::Started) {
      if (g.phase != kGestureNone) continue;
      t.keyboard_nav = false;
      const auto hit = hit_test(t, px, py);
      g = tree::TouchGesture{};
      g.phase = hit ? 1 : 0;
      // The 0 is only a filler when nothing was hit; the node is read only when the phase is 1.
      g.node = hit.value_or(0);
      g.mode = kTouchUndecided;
      g.id = r.id;
      g.start = {px, py};
      if (hit) {
        const UiNode& n = t.node(*hit);
        t.focus = t.node(target_of(t, *hit)).key;
        if (n.kind == NodeKind::Slider) {
          g.mode = kTouchSlider;
          g.key = n.key;
          slider_from_x(t, *hit, px);
        }
        if (n.kind == NodeKind::TextField) caret_at(t, *hit, px);
      }
      continue;
    }
    if (g.phase == kGestureNone || r.id != g.id) continue;
    if (r.phase == TouchPhase::Moved || r.phase == TouchPhase::Stationary) {
      g.held += dt;
      if (g.mode == kTouchUndecided) {
        // Past 10 units the touch is a drag for good, and returning to the start does not make it
        // a tap again. The scroll box is looked up where the finger went down, so a drag that
        // leaves the box still scrolls it.
        if (std::hypot(px - g.start[0], py - g.start[1]) > 10) {
          if (const auto s = scroll_at(t, g.start[0], g.start[1])) {
            g.mode = kTouchScroll;
            g.key = t.node(*s).key;
          } else {
            g.mode = kTouchIdle;
          }
        } else if (g.held >= 0.5f && !g.long_fired) {
          // Makes the long press fire once and keeps the later release from activating the node
          // too.
          g.long_fired = true;
          if (g.phase == 1 && g.node < t.nodes.size()) {
            raise(t, t.node(target_of(t, static_cast<std::uint32_t>(g.node))).key, EventKind::Secondary);
          }
        }
      }
      if (g.mode == kTouchSlider) {
        if (const auto i = t.find(g.key)) slider_from_x(t, *i, px);
      } else if (g.mode == kTouchScroll) {
        tree::ScrollState& s = scroll_state_of(t, g.key);
        s.offset = ov_base::clamp(s.offset - move_y, 0.0f, max_offset(s));
        // Averages with the earlier speed so that one uneven frame does not decide the flick. From
        // rest, 10 units upwards in each 0.02 s frame is 500 units/s and gives 250, then 375. A
        // zero dt would divide by zero and leaves the speed alone.
        if (dt > 0) s.velocity = 0.5f * s.velocity + 0.5f * (-move_y / dt);
      }
    } else if (r.phase == TouchPhase::Ended) {
      if (g.mode == kTouchUndecided && !g.long_fired) {
        const auto hit = hit_test(t, px, py);
        if (g.phase == 1 && hit && *hit == g.node) {
          activate(t, *hit);
        } else if (g.phase == 0 && !hit) {
          t.tap_empty = std::array<float, 2>{px, py};
          if (edits_focus(t)) t.focus.reset();
        }
      }
      end_gesture(t);
    } else if (r.phase == TouchPhase::Cancelled) {
      end_gesture(t);
    }
  }
  // Runs after the touches, so a box released in this frame begins to glide at once.
  kinetic(t, dt);
}

// Yields one direction even if several are held: pad buttons come before the stick, and the stick
// before the arrow keys. The stick counts once an axis reaches 0.6, and its larger axis decides,
// with ties going to the vertical: (0.7, 0.5) is right, (0.3, -0.7) is down.
std::uint8_t held_direction(const InputFrame& st) {
  if (st.pad_state) {
    const std::uint32_t h = st.pad_state->held;
    if ((h & kPadUp) != 0) return kUp;
    if ((h & kPadDown) != 0) return kDown;
    if ((h & kPadLeft) != 0) return kLeft;
    if ((h & kPadRight) != 0) return kRight;
    const float x = st.pad_state->sticks[0], y = st.pad_state->sticks[1];
    if (std::max(std::abs(x), std::abs(y)) >= 0.6f) {
      if (std::abs(y) < std::abs(x)) return x > 0 ? kRight : kLeft;
      return y > 0 ? kUp : kDown;
    }
  }
  if (has(st.keys_held, Key::ArrowUp)) return kUp;
  if (has(st.keys_held, Key::ArrowDown)) return kDown;
  if (has(st.keys_held, Key::ArrowLeft)) return kLeft;
  if (has(st.keys_held, Key::ArrowRight)) return kRight;
  return kNoDir;
}

// Moves a choice group's selection by `delta`, clamped to its options.
void move_choice(UiTree& t, std::uint32_t index, int delta) {
  auto& d = t.node(index).as<tree::ChoiceData>();
  if (d.count == 0) return;  // nothing to select
  // The values are unsigned, so the test for 0 and the early return on an empty group keep the
  // subtractions from wrapping. Of 3 options, 2 stays 2 when moved forwards.
  const std::uint64_t next = delta < 0 ? (d.selected == 0 ? 0 : d.selected - 1) : std::min(d.selected + 1, d.count - 1);
  if (next == d.selected) return;
  d.selected = next;
  UiEvent e;
  e.key = t.node(index).key;
  e.kind = EventKind::ChoiceChanged;
  e.index = next;
  t.events.push_back(e);
}

// Finds the best focusable node in a direction by comparing centres: `along` is the distance that
// way, `across` the distance sideways. Nothing happens if no node qualifies.
void spatial_move(UiTree& t, std::uint32_t from, std::uint8_t dir) {
  static constexpr float kDirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  const float dx = kDirs[dir][0], dy = kDirs[dir][1];
  const auto& a = t.node(from).rect;
  const float ax = a[0] + a[2] / 2, ay = a[1] + a[3] / 2;
  const bool vertical = dir == kUp || dir == kDown;
  std::optional<std::uint32_t> best;
  float best_score = 0;
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    if (i == from || !can_focus(t.nodes[i])) continue;
    const auto& b = t.nodes[i].rect;
    const float vx = b[0] + b[2] / 2 - ax, vy = b[1] + b[3] / 2 - ay;
    const float along = dx * vx + dy * vy;
    if (!(along > 1)) continue;
    const float across = std::abs(dx * vy - dy * vx);
    // Negative when the two rects overlap on the cross axis, that is, when they share a column for
    // vertical moves or a row for sideways ones.
    const float gap = vertical ? std::max(a[0], b[0]) - std::min(a[0] + a[2], b[0] + b[2])
                               : std::max(a[1], b[1]) - std::min(a[1] + a[3], b[1] + b[3]);
    // A node without such an overlap must lie within a cone: 100 units ahead, it may be up to 250
    // units to the side.
    if (!(gap < 0 || across <= 2.5f * along)) continue;
    // The large constant ranks nodes in the same row or column first. One 500 ahead with overlap
    // scores 500, while one 50 ahead and 60 across without it scores 50 + 1000000 + 120 = 1000170.
    // On equal scores the earlier node stays.
    const float score = gap < 0 ? along : along + 1000000.0f + 2 * across;
    if (!best || score < best_score) {
      best = static_cast<std::uint32_t>(i);
      best_score = score;
    }
  }
  if (best) focus_node(t, *best);
}

// Moves the focus `steps` places along the tree's focusable nodes, forwards or (`dir` -1) backwards, wrapping;
// from no focus or one that is gone, the first step lands on the first focusable node.
void tab_focus(UiTree& t, std::size_t steps, int dir) {
  std::vector<std::uint32_t> order;
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    if (can_focus(t.nodes[i])) order.push_back(static_cast<std::uint32_t>(i));
  }
  if (order.empty()) return;
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  for (std::size_t step = 0; step < steps; ++step) {
    std::size_t next = 0;
    if (t.focus) {
      const auto at = std::find_if(order.begin(), order.end(), [&](std::uint32_t i) { return t.node(i).key == *t.focus; });
      // The remainder keeps the sign of its left side, so n is added to bring it back into range:
      // going back from the first of 4 nodes gives (-1 % 4 + 4) % 4 = 3, the last.
      if (at != order.end()) next = static_cast<std::size_t>((((at - order.begin()) + dir) % n + n) % n);
    }
    focus_node(t, order[next]);
  }
}

void keys_step(UiTree& t, const UiInput& in, float dt) {
  const InputFrame& st = in.state;
  const std::uint32_t pad_pressed = st.pad_state ? st.pad_state->pressed : 0;
  const std::uint8_t dir = held_direction(st);
  bool fired = false;
  if (dir != kNoDir) {
    if (dir != t.nav_dir) {
      fired = true;
      t.nav_dir = dir;
      t.nav_timer = kRepeatFirst;
    } else {
      t.nav_timer -= dt;
      if (t.nav_timer <= 0) {
        fired = true;
        // Adding the interval carries the overshoot over, so repeats keep their average pace:
        // -0.02 becomes 0.09. If a slow frame overshot by a whole interval or more, the timer
        // restarts at 0.11. Either way a frame fires at most one repeat.
        t.nav_timer += kRepeatNext;
        if (!(t.nav_timer > 0)) t.nav_timer = kRepeatNext;
      }
    }
  } else {
    t.nav_dir = kNoDir;
    t.nav_timer = kRepeatFirst;
  }
  const int tab_dir = has(st.keys_held, Key::ShiftLeft) || has(st.keys_held, Key::ShiftRight) ? -1 : 1;
  // Every Tab of the frame moves the focus once: a slow frame may hold several presses.
  const auto tabs = static_cast<std::size_t>(
      std::ranges::count(st.keys_pressed, ov_platform::input::keys::code(Key::Tab)));
  const bool tab = tabs > 0;
  const bool enter = has(st.keys_pressed, Key::Enter) || has(st.keys_pressed, Key::NumpadEnter);
  // Space is a typed character while a field is edited, so it activates only outside of editing.
  const bool activation = enter || (pad_pressed & kPadConfirm) != 0 ||
                          (!edits_focus(t) && has(st.keys_pressed, Key::Space));
  if (has(st.keys_pressed, Key::Escape) || (pad_pressed & kPadBack) != 0) t.back = true;
  int shoulder = 0;
  if ((pad_pressed & kPadLeftShoulder) != 0) {
    shoulder = -1;
  } else if ((pad_pressed & kPadRightShoulder) != 0) {
    shoulder = 1;
  }
  // The shoulder buttons switch the first enabled large choice group in node order, wherever the
  // focus is.
  if (shoulder != 0) {
    t.keyboard_nav = true;
    for (std::size_t i = 0; i < t.nodes.size(); ++i) {
      if (t.nodes[i].kind == NodeKind::ChoiceLarge && t.nodes[i].enabled()) {
        move_choice(t, static_cast<std::uint32_t>(i), shoulder);
        break;
      }
    }
  }
  if (tab || fired || activation) t.keyboard_nav = true;
  // With nothing focused, a navigation key only picks the starting node: the default focus if it
  // can take it, else the first focusable node. An activation carries on below and acts on that
  // node in the same frame.
  if ((tab || fired || activation || shoulder != 0) && !t.focus) {
    std::optional<std::uint32_t> first = focusable_by_key(t, t.default_focus);
    for (std::size_t i = 0; !first && i < t.nodes.size(); ++i) {
      if (can_focus(t.nodes[i])) first = static_cast<std::uint32_t>(i);
    }
    if (first) t.focus = t.node(*first).key;
    // The first Tab only takes the focus; further Tabs of the same frame move it on.
    if (!activation) {
      if (tabs > 1) tab_focus(t, tabs - 1, tab_dir);
      return;
    }
  }
  // Enter in the edited field is reported as an event of its own, and the return drops the frame's
  // remaining navigation.
  if (enter && edits_focus(t)) {
    raise(t, *t.focus, EventKind::EnterInField);
    return;
  }
  if (tab) tab_focus(t, tabs, tab_dir);
  if (fired && t.focus) {
    if (const auto f = focusable_by_key(t, t.focus)) {
      const UiNode& n = t.node(*f);
      const bool sideways = dir == kLeft || dir == kRight;
      if (sideways && edits_focus(t)) {
        // left and right move the caret in the edited field
      } else if (sideways && n.kind == NodeKind::Slider) {
        const auto& d = n.as<tree::SliderData>();
        // One press moves a twentieth of the range, rounded to whole steps but never less than
        // one. For 0 to 100 with step 2, 5 / 2 = 2.5 rounds to 3 steps, so the value moves by 6.
        double step = (static_cast<double>(d.max) - d.min) / 20.0;
        if (d.step > 0) step = d.step * std::max(std::round(step / d.step), 1.0);
        set_slider(t, *f, static_cast<float>(static_cast<double>(d.value) + (dir == kLeft ? -step : step)));
      } else if (sideways && is_choice_group(n.kind)) {
        move_choice(t, *f, dir == kLeft ? -1 : 1);
      } else {
        spatial_move(t, *f, dir);
      }
    }
  }
  // Comes after the moves, so a direction and a confirm in the same frame activate the node just
  // reached.
  if (activation && t.focus) {
    if (const auto f = focusable_by_key(t, t.focus)) activate(t, *f);
  }
}

// Step 8: the focused enabled text field is the one edited.
void field_step(UiTree& t, const UiInput& in) {
  const std::optional<std::uint32_t> f = focusable_by_key(t, t.focus);
  if (f && t.node(*f).kind == NodeKind::TextField) {
    const UiNode& n = t.node(*f);
    const auto& d = n.as<tree::TextFieldData>();
    // A start request is made only when the edited field changes; otherwise the running edit is
    // kept and just the input area and a requested caret are updated.
    if (t.editing != n.key) {
      // Going straight from one field to another leaves both a stop and a start for
      // hand_text_input to pass on together.
      if (t.editing) t.edit_ended = true;
      const std::string_view text = t.text_of(d.text);
      t.edit = tree::EditState{};
      t.edit.mode = 0;
      t.edit.text.assign(text);
      t.edit.cursor = t.edit.anchor = text.size();
      t.edit.masked = d.masked ? 1 : 0;
      t.edit_request = tree::TextInputRequest{std::string(text), d.max_len, scaled(n.rect, in.pixel_scale), t.edit.masked};
      t.editing = n.key;
      t.edit_started = true;
      t.caret_clock = 0;
    }
    // The tree works in layout units and the platform in pixels, hence the scaling. It is sent
    // every frame because the field may have moved.
    t.ime_area = scaled(n.rect, in.pixel_scale);
    // A click on a field not yet edited leaves its caret position here, which replaces the default
    // at the end of the text. The key check keeps it from reaching another field.
    if (t.caret_request && t.caret_request->first == n.key) {
      const std::size_t at = text::snap_back(t.edit.text, t.caret_request->second);
      t.edit.cursor = t.edit.anchor = at;
      t.selection_request = std::array<std::uint64_t, 2>{at, at};
    }
    t.caret_request.reset();
    return;
  }
  if (t.editing) {
    t.editing.reset();
    t.edit_ended = true;
    // Withdraws a start that has not been handed over yet, so the platform does not begin an edit
    // that is already over.
    t.edit_request.reset();
  }
  t.edit_started = false;
  t.caret_request.reset();
}

// Collects the visible part of each enabled text field in pixels. A field from x 90 to 130 clipped
// at 100 is 10 wide, so at scale 2 it starts at 180 and is 20 wide; one clipped away entirely is
// left out.
void field_rects_step(UiTree& t, float scale) {
  t.field_rects.clear();
  for (const UiNode& n : t.nodes) {
    if (n.kind != NodeKind::TextField || !n.enabled()) continue;
    const float l = std::max(n.rect[0], n.clip[0]), top = std::max(n.rect[1], n.clip[1]);
    const float r = std::min(n.rect[0] + n.rect[2], n.clip[2]), b = std::min(n.rect[1] + n.rect[3], n.clip[3]);
    if (r > l && b > top) t.field_rects.push_back({l * scale, top * scale, (r - l) * scale, (b - top) * scale});
  }
}

}  // namespace

// Forgets presses, gestures, the focus and any edit, but keeps scroll positions and control
// values. The platform is told that the edit ended at the next hand_text_input.
void reset_interaction(UiTree& t) {
  t.press.reset();
  t.drag.reset();
  t.armed.reset();
  t.touch.phase = kGestureNone;
  t.nav_dir = kNoDir;
  if (t.editing) {
    t.editing.reset();
    t.edit_ended = true;
    t.edit_request.reset();
  }
  t.edit_started = false;
  t.focus.reset();
}

std::uint32_t take_activations() { return std::exchange(activations, 0); }

void activate(UiTree& t, std::uint32_t index) {
  const std::uint32_t target = target_of(t, index);
  UiNode& n = t.node(index);
  t.focus = t.node(target).key;
  bool counted = true;
  switch (n.kind) {
    case NodeKind::Button: {
      t.flash = tree::TimedKey{n.key, t.clock};
      // A button with a confirm text needs two activations: the first only arms it, the second
      // raises the event while it is still armed.
      if (n.as<tree::ButtonData>().confirm.length == 0 || (t.armed && t.armed->key == n.key)) {
        t.armed.reset();
        raise(t, n.key, EventKind::Activated);
      } else {
        t.armed = tree::TimedKey{n.key, t.clock};
      }
      break;
    }
    case NodeKind::Row:
    case NodeKind::Slot:
    case NodeKind::Swatch:
    case NodeKind::Entry:
      raise(t, n.key, EventKind::Activated);
      break;
    case NodeKind::Toggle: {
      auto& d = n.as<tree::ToggleData>();
      d.value = !d.value;
      UiEvent e;
      e.key = n.key;
      e.kind = EventKind::Toggled;
      e.on = d.value;
      t.events.push_back(e);
      break;
    }
    case NodeKind::Choice:
    case NodeKind::ChoiceLarge: {
      auto& d = n.as<tree::ChoiceData>();
      // Goes round, unlike move_choice: of 3 options, 2 leads to (2 + 1) % 3 = 0. The lower bound
      // of 1 avoids a remainder by zero in an empty group.
      const std::uint64_t next = (d.selected + 1) % std::max<std::uint64_t>(d.count, 1);
      if (next != d.selected) {
        d.selected = next;
        UiEvent e;
        e.key = n.key;
        e.kind = EventKind::ChoiceChanged;
        e.index = next;
        t.events.push_back(e);
      }
      break;
    }
    case NodeKind::ChoiceItem: {
      // target_of returns the item itself when its parent is no choice group, so there is no
      // selection to change.
      if (target == index) {
        counted = false;
        break;
      }
      const std::uint64_t item = n.as<tree::ChoiceItemData>().index;
      UiNode& group = t.node(target);
      auto& d = group.as<tree::ChoiceData>();
      // Choosing the item already selected raises no event but still counts as an activation.
      if (item != d.selected) {
        d.selected = item;
        UiEvent e;
        e.key = group.key;
        e.kind = EventKind::ChoiceChanged;
        e.index = item;
        t.events.push_back(e);
      }
      break;
    }
    // Sliders, text fields and other kinds only take the focus, which was set above; they are not
    // counted and leave an armed button armed.
    default:
      counted = false;
      break;
  }
  if (!counted) return;
  ++activations;
  // Acting on another control calls off a confirmation that is still waiting.
  if (t.armed && t.armed->key != n.key) t.armed.reset();
}

void set_slider(UiTree& t, std::uint32_t index, float value) {
  UiNode& n = t.node(index);
  auto& d = n.as<tree::SliderData>();
  if (!(d.min <= d.max)) return;  // a slider built without a range takes no value
  // Snapping runs in f64, so a step that is not exact in binary does not drift.
  double v = ov_base::clamp(static_cast<double>(value), static_cast<double>(d.min), static_cast<double>(d.max));
  if (d.step > 0) {
    const double steps = std::round((v - d.min) / d.step);
    // Steps are counted from the minimum and may round past the maximum: for 0 to 10 with step 4,
    // a value of 10 is 2.5 steps, rounds to 3 and gives 12, which is cut back to 10.
    v = ov_base::clamp(d.min + steps * d.step, static_cast<double>(d.min), static_cast<double>(d.max));
  }
  const auto snapped = static_cast<float>(v);
  // Comparing after the snap keeps a drag within one step from raising events, and a NaN is not
  // stored.
  if (snapped == d.value || std::isnan(snapped)) return;
  d.value = snapped;
  // Removes this slider's earlier event, so several changes in one frame leave a single event with
  // the last value.
  std::erase_if(t.events, [&](const UiEvent& e) { return e.kind == EventKind::SliderChanged && e.key == n.key; });
  UiEvent e;
  e.key = n.key;
  e.kind = EventKind::SliderChanged;
  e.value = snapped;
  t.events.push_back(e);
}

// Focuses a node and scrolls each enclosing box, inner to outer, until the node shows with a
// margin of 8. A node at y 90 in a box starting at y 100 gives 90 - 108 = -18. Only offsets change
// here; the rects follow when place_tree runs.
void focus_node(UiTree& t, std::uint32_t index) {
  t.focus = t.node(index).key;
  float top = t.node(index).rect[1];
  const float height = t.node(index).rect[3];
  for (std::uint32_t p = t.node(index).parent; p != kNone; p = t.node(p).parent) {
    const UiNode& box = t.node(p);
    if (box.kind != NodeKind::Scroll) continue;
    tree::ScrollState& s = scroll_state_of(t, box.key);
    float delta = 0;
    if (top < box.rect[1] + 8) {
      delta = top - (box.rect[1] + 8);
    } else if (top + height > box.rect[1] + box.rect[3] - 8) {
      delta = top + height - (box.rect[1] + box.rect[3] - 8);
    }
    const float before = s.offset;
    s.offset = ov_base::clamp(s.offset + delta, 0.0f, max_offset(s));
    s.velocity = 0;
    // Uses the distance really scrolled after clamping, so the next outer box is judged by where
    // the node will be.
    top -= s.offset - before;
  }
}

// Puts the caret at the character boundary nearest to x. A field being edited changes at once; for
// another field the position is left as a request.
void caret_at(UiTree& t, std::uint32_t index, float x) {
  const UiNode& n = t.node(index);
  if (n.kind != NodeKind::TextField) return;
  const auto& d = n.as<tree::TextFieldData>();
  const bool edited = t.editing == n.key;
  const std::string_view shown = edited ? std::string_view(t.edit.text) : t.text_of(d.text);
  const ov_render::overlay::Font& font = ov_render::overlay::atlas().fonts[t.font == 1 ? 1 : 0];
  const float scale = kFieldTextSize * t.text_scale / font.nominal_size;
  auto advance = [&](char32_t c) {
    const ov_render::overlay::Glyph* g = font.lookup(d.masked ? U'*' : c);
    return g != nullptr ? g->advance : 0.0f;
  };
  // The width before each boundary, as a running sum in text order (the bits of measuring each prefix).
  auto walk = [&](auto&& at_boundary) {
    float sum = 0;
    std::size_t i = 0;
    while (true) {
      // Also called at the end of the text, so a click beyond the last character lands there and
      // an empty text still has one boundary.
      if (!at_boundary(i, sum * scale)) return;
      if (i >= shown.size()) return;
      const auto ch = ov_base::decode_utf8_char(shown.substr(i));
      // A byte that does not decode is measured as U+FFFD and stepped over singly, so the walk
      // always advances.
      sum += advance(ch ? ch->code_point : U'\uFFFD');
      i += ch ? ch->length : 1;
    }
  };
  float shift = 0;
  if (edited) {
    const std::size_t cursor = std::min<std::uint64_t>(t.edit.cursor, shown.size());
    float caret_x = 0;
    walk([&](std::size_t i, float w) {
      if (i >= cursor) {
        caret_x = w;
        return false;
      }
      return true;
    });
    // A long text is shifted left to keep the caret in view: in a field 200 wide with the caret at
    // 190, the shift is 190 - 174 + 2 = 18. Clicks must be measured with the same shift.
    shift = std::max(caret_x - (n.rect[2] - 26) + 2, 0.0f);
  }
  const float x0 = n.rect[0] + 13 - shift;
  std::size_t best = 0;
  float best_distance = 0;
  bool any = false;
  walk([&](std::size_t i, float w) {
    const float distance = std::abs(x0 + w - x);
    if (!any || distance < best_distance) {
      best = i;
      best_distance = distance;
      any = true;
    }
    return true;
  });
  if (edited) {
    // During a composition the click is ignored and the caret stays where the platform reported
    // it.
    if (t.edit.mode == 0) {
      t.edit.cursor = t.edit.anchor = best;
      t.selection_request = std::array<std::uint64_t, 2>{best, best};
    }
  } else {
    t.caret_request = std::make_pair(n.key, std::uint64_t{best});
  }
  t.caret_clock = 0;
}

void handle_input(UiTree& t, const UiInput& in) {
  // A negative or NaN dt counts as 0, so clocks and repeat timers cannot run backwards.
  const float dt = in.dt > 0 ? in.dt : 0.0f;
  // 1. Layout, keeping the scroll positions of the boxes still in the tree.
  for (tree::ScrollState& s : t.scrolls) s.seen = false;
  layout::layout_tree(t);
  std::erase_if(t.scrolls, [](const tree::ScrollState& s) { return !s.seen; });
  // 2. The frame's clocks.
  t.events.clear();
  t.back = false;
  t.tap_empty.reset();
  t.caret_clock += dt;
  t.clock += dt;
  if (t.armed && t.clock - t.armed->time > kArmSeconds) t.armed.reset();
  // 3. Focus only on what can still hold it.
  if (!focusable_by_key(t, t.focus)) t.focus.reset();
  t.handled = true;
  // 4 to 9.
  mirror_edit(t, in.state);
  pointer_step(t, in);
  touch_step(t, in, dt);
  keys_step(t, in, dt);
  field_step(t, in);
  field_rects_step(t, in.pixel_scale);
  // 10. Changed offsets, values and selections drawn in place. Nothing input changes is measured (toggle and
  // slider values, selections, a field's text: its size is fixed), so the sizes of step 1 still hold.
  layout::place_tree(t);
  // 11.
  t.hover_time = t.hover ? t.hover_time + dt : 0.0f;
}

// A missing node, a node of another kind and an empty field all give an empty view, so callers
// cannot tell them apart.
std::string_view field_text(const UiTree& t, std::uint64_t key) {
  const auto index = t.find(key);
  if (!index || t.node(*index).kind != NodeKind::TextField) return {};
  return t.text_of(t.node(*index).as<tree::TextFieldData>().text);
}

void hand_text_input(UiTree& t, ov_platform::input::text::TextInputRequest& request) {
  // handle_input sets `handled` and this call takes it, so without a handle_input since the last
  // call `editing` is false.
  request.editing = std::exchange(t.handled, false);
  request.edit_marker = t.editing.has_value();
  if (std::exchange(t.edit_ended, false)) request.stop = true;
  if (t.edit_request) {
    request.start = ov_platform::input::text::TextStart{std::move(t.edit_request->text), t.edit_request->max_len,
                                                        t.edit_request->rect, t.edit_request->masked};
    t.edit_request.reset();
  }
  if (t.selection_request) {
    // The bridge takes (anchor, cursor): the caret goes to the second.
    request.selection = std::make_pair((*t.selection_request)[1], (*t.selection_request)[0]);
    t.selection_request.reset();
  }
  if (t.ime_area) {
    request.caret_update = 1;
    request.caret_area = *t.ime_area;
    t.ime_area.reset();
  }
  request.rects = t.field_rects;
  // The start has been passed on, so from now on mirror_edit treats a missing view as the end of
  // the edit.
  t.edit_started = false;
}

}  // namespace ov_app::ui
