/*
 * Turns one frame's keys, mouse and pad into lasting action state and one-frame screen presses.
 * Key and mouse presses run first, then the held mask is rebuilt and the toggle latches applied to
 * it, then come mouse look, the wheel and last the pad. The order matters: a weapon step continues
 * from a slot chosen earlier in the same frame, and the pad adds to values the earlier steps have
 * assigned. Held bits are made anew each frame, while tick presses pile up until they are cleared
 * from outside or the controls are lost.
 */
#include "ov_app/controls/action_input.hpp"

#include "ov_base/numeric.hpp"

#include <bit>
#include <cmath>

namespace ov_app::controls::action_input {
namespace {

using play::input_map::Action;
using play::input_map::bit;
using play::input_map::KeyBinding;
using play::input_map::kActionCount;
using ov_platform::input::InputFrame;
using play::settings::PressMode;
namespace label = ui::screens::settings;

constexpr std::uint64_t kMovement = bit(Action::Forward) | bit(Action::Back) | bit(Action::Left) | bit(Action::Right);
// The presses the ticks consume, kept in the pressed mask.
constexpr std::uint64_t kTickPresses = bit(Action::Jump) | bit(Action::Dodge) | bit(Action::Attack) |
                                       bit(Action::Interact) | bit(Action::CallHorse) | bit(Action::Sheathe);
// Mouse buttons a binding may name; bit i of the snapshot's masks is button i.
constexpr std::uint8_t kMouseButtons = label::kLastMouseButton + 1;

bool has(std::uint64_t mask, Action action) { return (mask & bit(action)) != 0; }

// Calls `f` for each action of `mask`, in index order.
template <class F>
void for_each_action(std::uint64_t mask, F&& f) {
  // `mask & (mask - 1)` clears the lowest set bit, the one `countr_zero` has just named. A mask of
  // binary 1010 therefore calls `f` for action 1, then action 3, and an empty mask never reaches
  // `countr_zero`.
  for (; mask != 0; mask &= mask - 1) f(static_cast<Action>(std::countr_zero(mask)));
}

// The last call in a frame wins. Setting `weapon_chosen_now` lets a further wheel or D-pad step in
// the same frame continue from this slot.
void choose(ActionState& state, std::uint8_t slot) {
  state.weapon = {true, slot, true};
  state.weapon_chosen_now = true;
}

// One action pressed by a key or mouse button this frame.
void press(ActionState& state, ScreenPresses& presses, Action action, const FrameContext& frame) {
  // The action mask and mute are recorded before the controls check, so both still count while a
  // screen or the chat holds the controls.
  presses.actions |= bit(action);
  if (action == Action::Mute) presses.mute = true;
  if (!frame.controls) return;
  if ((bit(action) & kTickPresses) != 0) state.pressed |= bit(action);
  const auto a = static_cast<std::uint8_t>(action);
  // This relies on Weapon1 to Weapon8 having consecutive values. Slots and answers count from 0,
  // so Weapon3 gives 2.
  if (a >= static_cast<std::uint8_t>(Action::Weapon1) && a <= static_cast<std::uint8_t>(Action::Weapon8)) {
    const auto k = static_cast<std::uint8_t>(a - static_cast<std::uint8_t>(Action::Weapon1));
    if (frame.numbered_choices) {
      presses.numbered = true;
      presses.choice = k;
    } else {
      choose(state, k);
    }
    return;
  }
  switch (action) {
    case Action::Sprint:
      // The time is stored on every press, so a third quick press is measured from the second. It
      // starts at minus infinity, which makes the gap of the very first press infinite and never a
      // double tap. The flag keeps its value until the next sprint press.
      state.sprint_double_tap = frame.clock - state.last_sprint_press <= kDoubleTap;
      state.last_sprint_press = frame.clock;
      break;
    case Action::Inventory: presses.inventory = true; break;
    case Action::UseItem: presses.use_item = true; break;
    case Action::NextItem: presses.next_item = true; break;
    case Action::Map: presses.map = true; break;
    case Action::Sheet: presses.sheet = true; break;
    case Action::ThirdPerson: presses.third_person = true; break;
    case Action::Showcase: presses.showcase = true; break;
    default: break;  // the rest count through the frame's presses and the held mask
  }
}

// One latch of an action in toggle mode: flipped by each press, the held bit following it.
void toggle(ActionState& state, Action action, PressMode mode, std::uint64_t pressed_now) {
  // Outside toggle mode the latch is cleared and the held bit left as the keys gave it, so a later
  // change to toggle mode starts unlatched.
  if (mode != PressMode::Toggle) {
    state.toggles &= ~bit(action);
    return;
  }
  if (has(pressed_now, action)) state.toggles ^= bit(action);
  // The latch replaces the physical hold: a key still down after the press that unlatched it does
  // not count as held.
  state.held = has(state.toggles, action) ? state.held | bit(action) : state.held & ~bit(action);
}

// Edits `held` in place, so it must run after the keys and buttons have been gathered. Sprint
// latches only while a movement action is held and the player is not riding; standing still drops
// the latch, so moving again does not resume the sprint. Crouch and block latches do not depend on
// movement.
void toggle_modes(ActionState& state, const play::settings::PlaySettings& s, std::uint64_t pressed_now) {
  const bool toggle_sprint = s.sprint_mode == PressMode::Toggle && !state.riding;
  if ((state.held & kMovement) != 0) {
    if (toggle_sprint) {
      toggle(state, Action::Sprint, PressMode::Toggle, pressed_now);
    } else {
      state.toggles &= ~bit(Action::Sprint);
    }
  } else {
    if (toggle_sprint) state.held &= ~(bit(Action::Sprint) | kMovement);
    state.toggles &= ~bit(Action::Sprint);
  }
  toggle(state, Action::Crouch, s.crouch_mode, pressed_now);
  toggle(state, Action::Block, s.block_mode, pressed_now);
  state.crouch_held = has(state.held, Action::Crouch);
}

void step_weapon(ActionState& state, const FrameContext& frame, int step) {
  // `current_slot` does not follow a choice made this frame. Without this test, two notches in one
  // frame would both start from the same slot and move only one step.
  const std::uint8_t from = state.weapon_chosen_now ? state.weapon.slot : frame.current_slot;
  if (const std::optional<std::uint8_t> slot = play::input_map::next_slot(frame.owned_slots, from, step)) {
    choose(state, *slot);
  }
}

void wheel(ActionState& state, ScreenPresses& presses, float movement, const FrameContext& frame) {
  float& acc = state.wheel_accumulator;
  // A change of direction throws away the unfinished part of a notch: with 0.5 left over, a
  // movement of -0.5 gives -0.5 and not 0.
  if (movement != 0.0f && std::signbit(movement) != std::signbit(acc)) acc = 0.0f;
  acc += movement;
  // The limit just under 1 lets fractions that add up to a hair less than a whole notch, through
  // float rounding, still count. A movement of 2.5 from zero gives two notches and leaves 0.5.
  while (std::fabs(acc) >= 0.999f) {
    const int notch = acc > 0.0f ? 1 : -1;
    // The notch is taken off before its use is decided, so one that the weapon lock refuses is
    // spent and does not act later when the lock ends.
    acc -= static_cast<float>(notch);
    if (frame.third_person && !frame.showcase) {
      presses.zoom_steps += notch;
    } else if (!frame.weapon_lock) {
      step_weapon(state, frame, notch);
    }
  }
}

}  // namespace

std::array<double, 2> dead_zone(double x, double y, double d) {
  // Keeps the divisor `1 - d` below away from zero.
  if (d >= 0.99999997) return {0.0, 0.0};
  const double length = std::sqrt(x * x + y * y);
  // Written as a negation so that a NaN length also gives zero. It also returns for a centred
  // stick when `d` is 0, before the division by `length`.
  if (!(length > d)) return {0.0, 0.0};
  // Rescales the length while keeping the direction: with a dead zone of 0.15, a length of 0.575
  // becomes 0.425 / 0.85 = 0.5. The cap keeps a corner position, longer than 1, at full length.
  const double scale = ov_base::min_num((length - d) / (1.0 - d), 1.0) / length;
  return {x * scale, y * scale};
}

bool went_down(const InputFrame& input, const play::input_map::KeyMap& map, Action action) {
  for (const KeyBinding& b : map[action]) {
    if (b.kind == label::kKeyKind) {
      for (const std::uint8_t key : input.keys_pressed) {
        if (key == b.code) return true;
      }
    } else if (b.kind == label::kMouseKind && b.code < kMouseButtons && (input.buttons_pressed >> b.code & 1u) != 0) {
      return true;
    }
  }
  return false;
}

void action_input(ActionState& state, ScreenPresses& presses, const InputFrame& input, const play::input_map::KeyMap& map,
                  const play::settings::PlaySettings& settings, const FrameContext& frame) {
  action_input(state, presses, input, play::input_map::key_lookup(map), settings, frame);
}

void action_input(ActionState& state, ScreenPresses& presses, const InputFrame& input,
                  const play::input_map::KeyLookup& lookup, const play::settings::PlaySettings& settings,
                  const FrameContext& frame) {
  presses = ScreenPresses{};
  const double start_yaw = state.yaw;
  const double start_pitch = state.pitch;
  const WeaponChoice start_weapon = state.weapon;
  const bool changed_before = state.weapon.changed;
  state.weapon.changed = false;
  state.weapon_chosen_now = false;

  // 1. Presses: keys in the order they went down, then the mouse buttons.
  const auto press_all = [&](std::uint64_t actions) {
    for_each_action(actions, [&](Action a) { press(state, presses, a, frame); });
  };
  for (const std::uint8_t key : input.keys_pressed) press_all(lookup.keys[key]);
  for (std::uint8_t button = 0; button < kMouseButtons; ++button) {
    if ((input.buttons_pressed >> button & 1u) != 0) press_all(lookup.buttons[button]);
  }
  // Puts back the flag of an earlier choice that no tick has taken yet; it was cleared above,
  // before this frame's presses.
  state.weapon.changed = state.weapon.changed || changed_before;

  // 2. Holds.
  state.held = 0;
  state.crouch_held = false;
  if (frame.controls) {
    for (const std::uint8_t key : input.keys_held) state.held |= lookup.keys[key];
    for (std::uint8_t button = 0; button < kMouseButtons; ++button) {
      if ((input.buttons_held >> button & 1u) != 0) state.held |= lookup.buttons[button];
    }
    // 3. to 6.
    toggle_modes(state, settings, presses.actions);
    presses.emote_pressed = has(presses.actions, Action::Emote);
    presses.emote_held = has(state.held, Action::Emote);
    presses.quick_chat_pressed = has(presses.actions, Action::QuickChat);
    presses.quick_chat_held = has(state.held, Action::QuickChat);
    presses.chat_pressed = has(presses.actions, Action::Chat);
    // Assigned here and only ever raised by the pad's button later, so the pad step has to come
    // after this line.
    presses.talk_held = has(state.held, Action::Talk) || frame.touch_talk;
    const auto [mx, my] = input.mouse_motion;
    if ((mx != 0.0f || my != 0.0f) && !frame.wheel_steers) {
      const double sens = settings.mouse_sensitivity;
      state.yaw -= mx * sens;
      const double dp = my * sens;
      // Only the pitch is clamped. The look accumulator below still receives the whole motion,
      // even at the limit.
      state.pitch = ov_base::clamp(settings.invert_y ? state.pitch + dp : state.pitch - dp, -kPitchLimit, kPitchLimit);
      state.look_accumulator[0] += mx;
      state.look_accumulator[1] += my;
    }
    if (input.grabbed) wheel(state, presses, input.wheel, frame);
  } else {
    // Latches do not survive a loss of the controls, so a toggled crouch is not back when they
    // return.
    state.toggles = 0;
  }

  // 7. Pad.
  if (input.pad_state) {
    pad_input(state, presses, *input.pad_state, settings, frame);
  } else {
    // With no pad in the snapshot its holds and latches are cleared, so nothing stays held after a
    // disconnect. A View press cut off this way opens neither the items nor the map.
    state.movement = {0.0, 0.0};
    state.pad_block = state.pad_interact = state.pad_attack = false;
    state.pad_crouch_latch = state.pad_sprint_latch = false;
    state.pad_gait = 0;
    state.view_held = state.view_tap_pending = false;
  }

  // Losing the controls also drops presses the ticks had not consumed and the changed flag of a
  // waiting weapon choice, so neither takes effect once the controls return.
  if (!frame.controls) {
    state.yaw = start_yaw;
    state.pitch = start_pitch;
    state.weapon = start_weapon;
    state.weapon.changed = false;
    state.look_accumulator = {0.0f, 0.0f};
    state.pressed = 0;
    presses.zoom_steps = 0;
    presses.third_person = false;
    presses.showcase = false;
  }
}

void pad_input(ActionState& state, ScreenPresses& presses, const ov_platform::input::pads_native::PadState& pad,
               const play::settings::PlaySettings& settings, const FrameContext& frame) {
  const std::uint32_t held = pad.held;
  const std::uint32_t down = pad.pressed;
  // Read before the controls check, so the menu button also works while a screen holds the
  // controls.
  if ((down & pad_bits::kMenu) != 0) presses.pad_menu = true;
  if (!frame.controls) {
    state.movement = {0.0, 0.0};
    state.pad_block = state.pad_interact = state.pad_attack = false;
    state.pad_crouch_latch = state.pad_sprint_latch = false;
    state.pad_gait = 0;
    return;
  }
  const double d = settings.pad_deadzone;
  state.movement = dead_zone(pad.sticks[0], pad.sticks[1], d);
  state.pad_block = (held & pad_bits::kLt) != 0;

  if (!frame.wheel_steers) {
    const auto [rx, ry] = dead_zone(pad.sticks[2], pad.sticks[3], d);
    const double l = std::sqrt(rx * rx + ry * ry);
    // The response is the direction times l², that is the stick times l.
    const double hx = rx * l * -3.2;
    const double hy = ry * l * 2.2;
    // The boost builds over 0.4 seconds with the stick past 0.95 and falls to zero at once below
    // that. At sensitivity 1 a full deflection turns at 3.2 radians a second, rising to 3.2 × 1.7
    // = 5.44.
    state.look_ramp = l > 0.95 ? ov_base::min_num(state.look_ramp + frame.dt / 0.4, 1.0) : 0.0;
    const double dyaw = hx * settings.pad_sensitivity * (1.0 + 0.7 * state.look_ramp * state.look_ramp) * frame.dt;
    const double dpitch = hy * settings.pad_sensitivity * frame.dt * (settings.pad_invert_y ? -1.0 : 1.0);
    const double pitch = ov_base::clamp(state.pitch + dpitch, -kPitchLimit, kPitchLimit);
    state.yaw += dyaw;
    // Converts the turn back into the mouse motion that would have caused it, hence the minus sign
    // and the division. Pitch uses the change left after clamping, so pushing against the limit
    // adds nothing.
    state.look_accumulator[0] -= static_cast<float>(dyaw / settings.mouse_sensitivity);
    state.look_accumulator[1] -= static_cast<float>((pitch - state.pitch) / settings.mouse_sensitivity);
    state.pitch = pitch;
  }

  const bool view = (held & pad_bits::kView) != 0;
  if (!view && !frame.numbered_choices) {
    if ((down & pad_bits::kUp) != 0) choose(state, 0);
    if ((down & pad_bits::kRight) != 0) choose(state, 1);
    for (const auto& [mask, step] : {std::pair{pad_bits::kDown, 1}, std::pair{pad_bits::kLeft, -1}}) {
      if ((down & mask) == 0) continue;
      // Steps run through the quick slots, 2 and above; from the sword or the bow they enter at an end.
      std::span<const std::uint8_t> quick = frame.owned_slots;
      while (!quick.empty() && quick.front() < 2) quick = quick.subspan(1);
      if (quick.empty()) continue;
      const std::uint8_t from = state.weapon_chosen_now ? state.weapon.slot : frame.current_slot;
      if (from < 2) {
        choose(state, step > 0 ? quick.front() : quick.back());
      } else if (const auto slot = play::input_map::next_slot(quick, from, step)) {
        choose(state, *slot);
      }
    }
  }

  // View: a tap opens the items, a hold the map.
  if (view) {
    if (!state.view_held) {
      state.view_held = true;
      state.view_timer = 0.0f;
      state.view_tap_pending = true;
    }
    state.view_timer += static_cast<float>(frame.dt);
    // Using the D-pad or the wheel during the hold cancels both outcomes, the items and the map.
    if ((held & pad_bits::kDPad) != 0 || frame.wheel_steers) state.view_tap_pending = false;
    if (state.view_tap_pending && state.view_timer >= frame.view_hold_time) {
      presses.map = true;
      // Clearing the flag makes the map open once per hold and keeps the release from opening the
      // items as well.
      state.view_tap_pending = false;
    }
  } else if (state.view_held) {
    if (state.view_tap_pending) presses.inventory = true;
    state.view_held = false;
    state.view_tap_pending = false;
  }

  if ((down & pad_bits::kRightStick) != 0) state.pad_crouch_latch = !state.pad_crouch_latch;
  const bool forward = state.movement[1] >= 0.3;
  if (state.riding) {
    // Clicks with the stick forward go 0, 1, 2, then back to 1; letting the stick fall below 0.3
    // forward returns to 0.
    if ((down & pad_bits::kLeftStick) != 0 && forward) state.pad_gait = state.pad_gait == 1 ? 2 : 1;
    if (!forward) state.pad_gait = 0;
  } else {
    if ((down & pad_bits::kLeftStick) != 0 && forward) state.pad_sprint_latch = !state.pad_sprint_latch;
    if (!forward) state.pad_sprint_latch = false;
  }
  // Runs after both latches have been updated, so sprint wins when the two sticks are clicked in
  // the same frame.
  if (state.pad_sprint_latch && !state.riding) state.pad_crouch_latch = false;

  if ((down & pad_bits::kA) != 0) state.pressed |= bit(Action::Jump);
  if ((down & pad_bits::kB) != 0) state.pressed |= bit(Action::Dodge);
  if ((down & pad_bits::kX) != 0) state.pressed |= bit(Action::Sheathe);
  if ((down & pad_bits::kRt) != 0) state.pressed |= bit(Action::Attack);
  state.pad_attack = (held & pad_bits::kRt) != 0;
  if ((down & pad_bits::kY) != 0) state.pressed |= bit(view ? Action::CallHorse : Action::Interact);
  // With View held, Y stands for the horse call alone and must not count as a held interact too.
  state.pad_interact = !view && (held & pad_bits::kY) != 0;
  if (view) {
    if ((down & pad_bits::kRb) != 0) presses.third_person = true;
    if ((down & pad_bits::kLb) != 0) presses.showcase = true;
  } else if ((held & pad_bits::kRb) != 0) {
    presses.talk_held = true;
  }
}

}  // namespace ov_app::controls::action_input
