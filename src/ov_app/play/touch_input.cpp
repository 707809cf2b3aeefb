/*
 * Routes each touch, by where it starts, to the interface, a button, the stick or the look, and
 * keeps that role until the finger lifts. The role is remembered by touch id in the touch state,
 * so later reports of the same id need no new hit test. `press` and `release` turn button touches
 * into held flags, one-shot action bits and screen presses; `stick_move` shapes the stick. The
 * held flags and bits wait in the two states for the tick builder, whereas `TouchPresses` is
 * rebuilt on every call and must be read before the next one.
 */
#include "ov_app/play/touch_input.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::play::touch_input {
namespace {

using hud_layout::ButtonId;
using hud_layout::TouchButton;
using hud_layout::TouchState;
using input_map::Action;
using input_map::bit;
using ov_platform::input::TouchPhase;
using ov_platform::input::TouchReport;

// A horizontal swipe this long across the item button cycles the item instead of using it.
constexpr float kSwipe = 24.0f;
// Seconds, compared with the summed frame times while the camera button is held.
constexpr double kLongPress = 0.55;

bool inside(const TouchButton& b, std::array<float, 2> p) {
  const float dx = p[0] - b.x;
  const float dy = p[1] - b.y;
  return std::sqrt(dx * dx + dy * dy) <= b.radius;
}

// Where circles overlap, the first button in layout order wins. A point exactly on the rim counts
// as inside.
const TouchButton* button_at(const hud_layout::Layout& layout, std::array<float, 2> p) {
  for (const TouchButton& b : layout.all()) {
    if (inside(b, p)) return &b;
  }
  return nullptr;
}

const TouchButton* find(const hud_layout::Layout& layout, ButtonId id) {
  for (const TouchButton& b : layout.all()) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

// Runs once, when a touch starts on a button. Attack and Interact set both a held flag and a
// pressed bit, because the tick record carries the hold and the press separately.
void press(TouchState& touch, ov_app::controls::action_input::ActionState& state, ButtonId id, const ov_app::controls::action_input::FrameContext& frame) {
  switch (id) {
    case ButtonId::Attack: touch.attack = true; state.pressed |= bit(Action::Attack); break;
    case ButtonId::Block: touch.block = true; break;
    case ButtonId::Jump: state.pressed |= bit(Action::Jump); break;
    case ButtonId::Dodge: state.pressed |= bit(Action::Dodge); break;
    case ButtonId::Interact: touch.interact = true; state.pressed |= bit(Action::Interact); break;
    case ButtonId::NextWeapon:
      if (!frame.weapon_lock) {
        // Several taps can come before a tick takes the change, so the step goes on from the slot
        // already chosen. Starting from `current_slot` each time would make two quick taps advance
        // only one weapon.
        const std::uint8_t from = state.weapon.changed ? state.weapon.slot : frame.current_slot;
        if (const auto slot = input_map::next_slot(frame.owned_slots, from, 1)) state.weapon = {true, *slot, true};
      }
      break;
    case ButtonId::Crouch: touch.crouch_latch = !touch.crouch_latch; break;
    case ButtonId::Gait:
      // A tap sets gait 1, and a second one within the double-tap time raises it to 2. A further
      // tap finds gait 2, not 1, and so drops back to 1. The comparison needs the previous tap's
      // time, so `last_gait_tap` is updated after it.
      touch.gait = touch.gait == 1 && frame.clock - touch.last_gait_tap <= ov_app::controls::action_input::kDoubleTap ? 2 : 1;
      touch.last_gait_tap = frame.clock;
      break;
    case ButtonId::CallHorse: state.pressed |= bit(Action::CallHorse); break;
    case ButtonId::Camera:
      touch.camera_held = true;
      touch.camera_time = 0.0;
      touch.long_press_fired = false;
      break;
    case ButtonId::Talk: touch.talk = true; break;
    default: break;  // the small buttons act on release
  }
}

// Held flags are cleared wherever the finger lifts, or a button would stay down after the finger
// slid off it. The buttons that open screens need `tap`, which is true only for a touch that ended
// inside its button.
void release(TouchState& touch, TouchPresses& presses, ButtonId id, bool tap, std::array<float, 2> start,
             std::array<float, 2> end) {
  switch (id) {
    case ButtonId::Attack: touch.attack = false; break;
    case ButtonId::Block: touch.block = false; break;
    case ButtonId::Interact: touch.interact = false; break;
    case ButtonId::Talk: touch.talk = false; break;
    case ButtonId::Pause: presses.pause |= tap; break;
    case ButtonId::Chat: presses.chat |= tap; break;
    case ButtonId::Inventory: presses.inventory |= tap; break;
    case ButtonId::Item:
      // Only the horizontal distance counts: 30 units sideways cycles the item, while 10 units
      // sideways uses it.
      if (std::fabs(end[0] - start[0]) > kSwipe) {
        presses.next_item = true;
      } else {
        presses.use_item = true;
      }
      break;
    case ButtonId::Map: presses.map |= tap; break;
    case ButtonId::Sheet: presses.sheet |= tap; break;
    case ButtonId::Camera:
      // The release of a long press must not also switch the view, as the hold has already given
      // the showcase.
      if (!touch.long_press_fired) presses.third_person = true;
      touch.camera_held = false;
      break;
    case ButtonId::Emote: presses.emote |= tap; break;
    default: break;
  }
}

}  // namespace

// Rescales the offset so that movement starts from 0 at the edge of the dead zone and reaches 1 at
// the rim. With reach 56, an offset of 28 gives m = 0.5 and a strength of (0.5 - 0.12) / 0.88 =
// 0.43. Offsets beyond the reach count as 1.
StickMove stick_move(std::array<float, 2> v, float r) {
  const double length = std::sqrt(double{v[0]} * v[0] + double{v[1]} * v[1]);
  const double m = ov_base::min_num(length / r, 1.0);
  // Also catches a zero offset, so the divisions by `length` below never see 0.
  if (!(m > kStickDeadZone)) return {{0.0, 0.0}, false};
  const double mm = (m - kStickDeadZone) / (1.0 - kStickDeadZone);
  // Screen y grows downward, so it is negated to make an upward drag positive, which is forward.
  const std::array<double, 2> movement{v[0] / length * mm, -v[1] / length * mm};
  // Running needs both a nearly full push and a mostly forward direction: a full push straight
  // sideways has a forward part of 0 and does not run.
  return {movement, mm >= 0.97 && movement[1] >= 0.7};
}

// The touches themselves stay registered. A finger still on the stick moves the player again with
// its next move report.
void release_holds(TouchState& touch) {
  touch.attack = touch.block = touch.interact = touch.talk = false;
  touch.run = false;
  touch.gait = 0;
  touch.movement = {0.0, 0.0};
}

void touch_input(TouchState& touch, ov_app::controls::action_input::ActionState& state, TouchPresses& presses,
                 std::span<const TouchReport> touches, double scale, const settings::PlaySettings& settings,
                 const ov_app::controls::action_input::FrameContext& frame, float width, float height) {
  presses = TouchPresses{};
  const float s = hud_layout::size_factor(settings.touch_button_size);
  // Built once, before any touch is handled, so all touches of the call are tested against the
  // same buttons even when a press changes the touch state.
  const hud_layout::Layout layout = hud_layout::hud_layout(touch, width, height, s);
  const float reach = 56.0f * s;
  // Radians per interface unit: at sensitivity 1, a drag of 100 units turns the view by 0.6.
  const double k = settings.touch_sensitivity * 0.006;
  const auto units = [&](ov_platform::input::Vec2 p) {
    return std::array{static_cast<float>(p[0] / scale), static_cast<float>(p[1] / scale)};
  };

  for (const TouchReport& t : touches) {
    const std::array<float, 2> at = units(t.position);
    const auto phase = static_cast<std::uint8_t>(t.phase);
    if (t.phase == TouchPhase::Started) {
      presses.began = true;
      // Tested before the buttons, so an interface rectangle lying over a button takes the touch.
      // Such a touch is not registered anywhere, and its later moves and its end match nothing
      // below.
      const bool to_interface =
          touch.interface_holds || std::any_of(touch.interface_rects.begin(), touch.interface_rects.end(),
                                               [&](const hud_layout::Rect& r) { return r.contains(at[0], at[1]); });
      if (to_interface) {
        if (!presses.interface_press) presses.interface_press = at;
      } else if (const TouchButton* b = button_at(layout, at)) {
        touch.button_touches.push_back({t.id, at, b->id});
        presses.used = true;
        press(touch, state, b->id, frame);
      } else if (at[0] < 0.42f * width && !touch.stick_active) {
        touch.stick_active = true;
        touch.stick_id = t.id;
        touch.stick_origin = at;
        touch.knob = {0.0f, 0.0f};
      } else {
        touch.look_touches.push_back(t.id);
      }
    } else if (phase == 1 || phase == 2) {
      if (touch.stick_active && touch.stick_id == t.id) {
        const std::array<float, 2> v{at[0] - touch.stick_origin[0], at[1] - touch.stick_origin[1]};
        const StickMove move = stick_move(v, reach);
        touch.movement = move.movement;
        touch.run = move.run;
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
        // Only the drawn knob is limited to the reach; the origin stays put, so a finger far
        // outside must come back within the reach before the push weakens.
        touch.knob = length > reach ? std::array{v[0] / length * reach, v[1] / length * reach} : v;
        presses.used = true;
      } else if (std::find(touch.look_touches.begin(), touch.look_touches.end(), t.id) != touch.look_touches.end()) {
        const double dx = t.movement[0] / scale;
        const double dy = t.movement[1] / scale;
        if (dx != 0.0 || dy != 0.0) {
          // Dragging right lowers the yaw. Yaw is left unbounded here, while pitch is clamped to
          // its limit on both sides.
          state.yaw -= dx * k;
          const double dp = dy * k;
          state.pitch = ov_base::clamp(settings.invert_y ? state.pitch + dp : state.pitch - dp,
                                       -ov_app::controls::action_input::kPitchLimit, ov_app::controls::action_input::kPitchLimit);
          state.look_accumulator[0] += static_cast<float>(dx * k / settings.mouse_sensitivity);
          state.look_accumulator[1] += static_cast<float>(dy * k / settings.mouse_sensitivity);
          presses.used = true;
        }
      }
    } else {
      if (touch.stick_active && touch.stick_id == t.id) {
        touch.stick_active = false;
        touch.movement = {0.0, 0.0};
        touch.run = false;
      }
      // Does nothing for a touch that was not looking, so no check is needed first.
      std::erase(touch.look_touches, t.id);
      const auto held = std::find_if(touch.button_touches.begin(), touch.button_touches.end(),
                                     [&](const hud_layout::ButtonTouch& b) { return b.id == t.id; });
      if (held != touch.button_touches.end()) {
        // Copied because the erase invalidates `held`, and the button id and start point are still
        // needed.
        const hud_layout::ButtonTouch ended = *held;
        touch.button_touches.erase(held);
        // The button may have left the layout since the press, for instance when riding ends.
        // There is then no tap, but `release` still runs and clears the held flag.
        const TouchButton* b = find(layout, ended.button);
        const bool tap = t.phase == TouchPhase::Ended && b != nullptr && inside(*b, at);
        release(touch, presses, ended.button, tap, ended.start, at);
      }
    }
  }

  // Outside the touch loop, because a finger held still may send no reports and its time must
  // count all the same. The fired flag limits the showcase to one per press.
  if (touch.camera_held) {
    touch.camera_time += frame.dt;
    if (touch.camera_time >= kLongPress && !touch.long_press_fired) {
      touch.long_press_fired = true;
      presses.showcase = true;
    }
  }
}

}  // namespace ov_app::play::touch_input
