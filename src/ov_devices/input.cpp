/*
 * Collects window events into running state and hands that state over as one snapshot per frame.
 * `handle_event` translates each SDL event into a call on a recording function, which updates what
 * is held now and what has happened since the last pump. `frame` copies the held state, moves the
 * rest out and starts the next interval empty. Two conditions change the routing: an active text
 * field takes most key presses, and the cursor grab decides whether raw motion or the pointer
 * position is reported. Rumble goes straight to the active pad, outside the snapshot.
 */
#include "ov_devices/input.hpp"

#include "ov_base/log.hpp"
#include "ov_devices/input/keys.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace ov_platform::input {
namespace {

constexpr std::string_view kInputTarget = "ov_platform::input";
constexpr std::string_view kHapticsTarget = "ov_platform::haptics";

using keys::Key;

// Keys the interface keeps for itself while a text field is edited: they never reach the field. A table by
// key code, because every key press asks.
constexpr std::array<bool, 256> make_kept_keys() {
  std::array<bool, 256> kept{};
  for (Key k : {Key::Enter, Key::Tab, Key::PageUp, Key::PageDown, Key::ArrowUp, Key::ArrowDown, Key::NumpadEnter,
                Key::Escape, Key::ShiftLeft, Key::ShiftRight, Key::ControlLeft, Key::ControlRight, Key::AltLeft,
                Key::AltRight, Key::MetaLeft, Key::MetaRight}) {
    kept[keys::code(k)] = true;
  }
  return kept;
}
constexpr std::array<bool, 256> kKeptFromTextField = make_kept_keys();

// A key code is one byte, so every value falls inside the 256 entries.
bool kept_from_text_field(std::uint8_t key) { return kKeptFromTextField[key]; }

// Buttons without a bit give 0, which the press and release functions ignore.
std::uint8_t button_bit(std::uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return kLeftButton;
    case SDL_BUTTON_MIDDLE: return kMiddleButton;
    case SDL_BUTTON_RIGHT: return kRightButton;
    case SDL_BUTTON_X1: return kBackButton;
    case SDL_BUTTON_X2: return kForwardButton;
    default: return 0;
  }
}

bool sdl_lock(SDL_Window*) { return SDL_SetRelativeMouseMode(SDL_TRUE) == 0; }
// SDL's setter returns nothing, so reading the state back is the way to learn of a refusal.
bool sdl_confine(SDL_Window* window) {
  SDL_SetWindowMouseGrab(window, SDL_TRUE);
  return SDL_GetWindowMouseGrab(window) == SDL_TRUE;
}
// Undoes both modes, because the record does not remember which of them was granted.
void sdl_release(SDL_Window* window) {
  SDL_SetRelativeMouseMode(SDL_FALSE);
  SDL_SetWindowMouseGrab(window, SDL_FALSE);
}
void sdl_show_cursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }
const char* sdl_error() { return SDL_GetError(); }

text::Modifiers modifiers_of(Uint16 mod) {
  return text::Modifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
                         (mod & KMOD_GUI) != 0};
}

// The first character a key produces on the current layout; SDL's keycodes of printable keys are it.
std::optional<char32_t> key_char_of(SDL_Keycode sym) {
  // Rejects control codes such as Return (13) and keys like F1, whose keycode carries the scancode
  // bit instead of a character. Space (0x20) is the lowest value accepted.
  if (sym < 0x20 || sym == SDLK_DELETE || (sym & SDLK_SCANCODE_MASK) != 0) return std::nullopt;
  return static_cast<char32_t>(sym);
}

}  // namespace

GrabOps sdl_grab_ops() { return GrabOps{sdl_lock, sdl_confine, sdl_release, sdl_show_cursor, sdl_error}; }

Input::Input(SDL_Window* window, clipboard::Clipboard clip, GrabOps grab)
    : window_(window), grab_ops_(grab), text_input_(window, std::move(clip)) {
  // The gamepads are kept only if they started; otherwise the pointer stays null, and every use in
  // this class tests for that.
  auto pads = std::make_unique<pads_native::Gamepads>();
  if (pads->ok()) gamepads_ = std::move(pads);
}

// Members are destroyed in reverse order of declaration, so the held rumble effect sends its final
// zero while the gamepads still exist.
Input::~Input() = default;

void Input::key_pressed(std::uint8_t key, bool repeat, std::optional<char32_t> key_char) {
  // Keys taken by the field, repeats included, enter neither the held nor the pressed list, so the
  // game does not act on typing.
  if (text_input_.active() && !kept_from_text_field(key)) {
    last_device_ = InputDevice::KeyboardMouse;
    text_input_.on_key(key, key_char, std::nullopt);
    return;
  }
  if (repeat) return;
  // This Escape only frees the cursor and is not recorded. The standing wish stays set, so the
  // next mouse press grabs again.
  if (key == keys::code(Key::Escape) && grabbed_) {
    set_grab(false);
    return;
  }
  last_device_ = InputDevice::KeyboardMouse;
  if (std::find(keys_held_.begin(), keys_held_.end(), key) == keys_held_.end()) keys_held_.push_back(key);
  keys_pressed_.push_back(key);
}

void Input::key_released(std::uint8_t key) {
  const auto it = std::find(keys_held_.begin(), keys_held_.end(), key);
  // A key that is not held reports no release, for example one typed into a text field or already
  // let go when focus was lost.
  if (it == keys_held_.end()) return;
  *it = keys_held_.back();
  keys_held_.pop_back();
  keys_released_.push_back(key);
}

// Reports everything held as released. The real key or button release that may follow finds
// nothing held, so it is not reported twice.
void Input::release_held() {
  keys_released_.insert(keys_released_.end(), keys_held_.begin(), keys_held_.end());
  keys_held_.clear();
  buttons_released_ |= buttons_held_;
  buttons_held_ = 0;
}

void Input::focus_lost() {
  if (grabbed_) set_grab(false);
  // Needed when there was no grab. After a grab, `set_grab` has already emptied the held state and
  // this call adds nothing.
  release_held();
}

void Input::pointer_moved(Vec2 position) { pointer_ = position; }  // the scale factor is 1 on X11
void Input::pointer_left() { pointer_.reset(); }
// SDL counts scrolling away from the user as positive, the snapshot the opposite, hence the
// subtraction.
void Input::wheel_lines(float lines) { wheel_ -= lines; }
// 100 pixels count as one line: 250 pixels change the sum by -2.5.
void Input::wheel_pixels(float pixels) { wheel_ -= pixels / 100.0f; }

void Input::button_pressed(std::uint8_t bit) {
  if (bit == 0) return;
  // The click that takes the grab back is not passed to the game, and since its bit is never held,
  // its release is ignored too. If the grab is refused, the next press tries again.
  if (grab_wanted_ && !grabbed_) {
    set_grab(true);
    return;
  }
  last_device_ = InputDevice::KeyboardMouse;
  buttons_held_ |= bit;
  buttons_pressed_ |= bit;
}

void Input::button_released(std::uint8_t bit) {
  if ((buttons_held_ & bit) == 0) return;
  buttons_held_ &= static_cast<std::uint8_t>(~bit);
  buttons_released_ |= bit;
}

void Input::touch_started(std::uint64_t id, Vec2 position) {
  last_device_ = InputDevice::Touch;
  touches_.push_back(TouchContact{id, position, position, position, -1, true});
}

void Input::touch_moved(std::uint64_t id, Vec2 position) {
  last_device_ = InputDevice::Touch;
  // Searches from the newest contact and skips ended ones, because an ended contact stays listed
  // until a pump has reported it and its id may already be in use again.
  for (auto it = touches_.rbegin(); it != touches_.rend(); ++it) {
    if (it->id == id && it->end_state == -1) {
      it->position = position;
      return;
    }
  }
}

void Input::touch_ended(std::uint64_t id, Vec2 position) {
  last_device_ = InputDevice::Touch;
  for (auto it = touches_.rbegin(); it != touches_.rend(); ++it) {
    if (it->id == id && it->end_state == -1) {
      it->position = position;
      // Only marks the contact; `pump_touches` removes it after reporting the end.
      it->end_state = 3;
      return;
    }
  }
}

void Input::touch_cancelled(std::uint64_t id) {
  last_device_ = InputDevice::Touch;
  for (auto it = touches_.rbegin(); it != touches_.rend(); ++it) {
    if (it->id == id && it->end_state == -1) {
      it->end_state = 4;
      return;
    }
  }
}

void Input::raw_motion(double dx, double dy) {
  if (!grabbed_) return;
  mouse_motion_[0] += static_cast<float>(dx);
  mouse_motion_[1] += static_cast<float>(dy);
  last_device_ = InputDevice::KeyboardMouse;
}

void Input::text_typed(std::string_view text) {
  if (text_input_.active()) text_input_.typed(text);
}

void Input::set_grab(bool grab) {
  if (grab) {
    // Confining is tried only when the lock is refused. If both fail, the return leaves the cursor
    // and `grabbed_` as they were.
    if (!grab_ops_.lock(window_) && !grab_ops_.confine(window_)) {
      ov_base::log(ov_base::LogLevel::Warn, kInputTarget, "cursor grab: {}", grab_ops_.error());
      return;
    }
  } else {
    grab_ops_.release(window_);
    release_held();
  }
  grab_ops_.show_cursor(!grab);
  grabbed_ = grab;
}

void Input::apply_grab_request(std::optional<bool> grab) {
  if (!grab) return;
  // The wish is stored even if the grab then fails, which lets `button_pressed` retry it.
  grab_wanted_ = *grab;
  if (*grab != grabbed_) set_grab(*grab);
}

void Input::rumble(const haptics::Rumble& rumble) {
  if (!gamepads_ || !gamepads_->active_pad()) return;
  SDL_GameController* pad = gamepads_->active_controller();
  // A pad that cannot rumble still ends the held effect, which may belong to the pad that was
  // active before.
  if (pad == nullptr || SDL_GameControllerHasRumble(pad) != SDL_TRUE) {
    rumble_effect_.reset();
    return;
  }
  const haptics::RumbleParams params = haptics::rumble_params(rumble);
  // The held effect goes first: its drop sends a zero rumble, which must not land after the new one.
  rumble_effect_.reset();
  if (SDL_GameControllerRumble(pad, params.strong, params.weak, haptics::tick_ms(params.ticks)) != 0) {
    ov_base::log(ov_base::LogLevel::Debug, kHapticsTarget, "rumble: {}", SDL_GetError());
    return;
  }
  // An effect is held only once SDL has accepted the rumble, and it is tied to the pad that is
  // active now.
  rumble_effect_ = std::make_unique<haptics::RumbleEffect>(*gamepads_->active_pad());
}

void Input::handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // SDL reports the modifiers with every key event; a change of them is a key event of a modifier.
      text_input_.set_modifiers(modifiers_of(event.key.keysym.mod));
      // The scancode names the key's position, while the keysym gives its character on the layout.
      // Scancodes without a key code are ignored.
      const auto key = keys::key_from_scancode(event.key.keysym.scancode);
      if (event.type == SDL_KEYUP) {
        if (key) key_released(*key);
      } else if (key) {
        key_pressed(*key, event.key.repeat != 0, key_char_of(event.key.keysym.sym));
      }
      break;
    }
    case SDL_TEXTINPUT:
      text_typed(event.text.text);
      break;
    case SDL_TEXTEDITING:
      if (text_input_.active()) text_input_.set_composition(event.edit.text);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus_lost();
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) pointer_left();
      break;
    case SDL_MOUSEMOTION:
      // SDL also sends touches as mouse events under this id. Recording them would count one
      // finger as both touch and mouse.
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      pointer_moved({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
      raw_motion(event.motion.xrel, event.motion.yrel);
      break;
    case SDL_MOUSEWHEEL: {
      // With flipped scrolling SDL reports the opposite sign; multiplying by -1 turns it back.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      wheel_lines(event.wheel.preciseY * flip);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which != SDL_TOUCH_MOUSEID) button_pressed(button_bit(event.button.button));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which != SDL_TOUCH_MOUSEID) button_released(button_bit(event.button.button));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int w = 0;
      int h = 0;
      // Finger positions are fractions of the window, so x = 0.5 in a window 1280 wide becomes
      // 640. With no window the size is 0 and every touch lands at the origin.
      if (window_ != nullptr) SDL_GetWindowSize(window_, &w, &h);
      const Vec2 at{event.tfinger.x * static_cast<float>(w), event.tfinger.y * static_cast<float>(h)};
      const auto id = static_cast<std::uint64_t>(event.tfinger.fingerId);
      if (event.type == SDL_FINGERDOWN) touch_started(id, at);
      if (event.type == SDL_FINGERMOTION) touch_moved(id, at);
      if (event.type == SDL_FINGERUP) touch_ended(id, at);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      if (gamepads_) gamepads_->handle_event(event);
      break;
    default:
      break;
  }
}

void Input::pump_touches() {
  frame_.touches.clear();
  for (TouchContact& t : touches_) {
    TouchPhase phase = TouchPhase::Stationary;
    // Tested before the end states, so a contact that began and ended between two pumps is
    // reported as started now and as ended by the next pump. Movement made before the first report
    // is still included in it.
    if (t.is_new) {
      phase = TouchPhase::Started;
    } else if (t.end_state == 3) {
      phase = TouchPhase::Ended;
    } else if (t.end_state == 4) {
      phase = TouchPhase::Cancelled;
    } else if (t.position != t.previous) {
      phase = TouchPhase::Moved;
    }
    frame_.touches.push_back(TouchReport{
        t.id, t.position, t.start, {t.position[0] - t.previous[0], t.position[1] - t.previous[1]}, phase});
    t.is_new = false;
    t.previous = t.position;
  }
  std::size_t i = 0;
  // Exactly one report was added per contact in the same order, so the running index pairs each
  // contact with its phase.
  std::erase_if(touches_, [&](const TouchContact&) {
    const TouchPhase phase = frame_.touches[i++].phase;
    return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  });
}

const InputFrame& Input::frame() {
  InputFrame& f = frame_;
  f.pad_events.clear();
  if (gamepads_) {
    // Runs before `last_device` is copied below, so gamepad use shows in this same frame.
    if (gamepads_->step(f.pad_events, f.pad_state)) last_device_ = InputDevice::Gamepad;
  } else {
    f.pad_state.reset();
  }
  f.keys_held.assign(keys_held_.begin(), keys_held_.end());
  // The swap hands over the recorded keys and takes back last frame's list, whose storage is
  // reused once cleared.
  f.keys_pressed.swap(keys_pressed_);
  keys_pressed_.clear();
  f.keys_released.swap(keys_released_);
  keys_released_.clear();
  f.buttons_held = buttons_held_;
  f.buttons_pressed = std::exchange(buttons_pressed_, 0);
  f.buttons_released = std::exchange(buttons_released_, 0);
  f.mouse_motion = std::exchange(mouse_motion_, Vec2{});
  f.wheel = std::exchange(wheel_, 0.0f);
  f.grabbed = grabbed_;
  // The position is still tracked during a grab and shows again after the release.
  f.pointer = grabbed_ ? std::nullopt : pointer_;
  pump_touches();
  f.last_device = last_device_;
  if (text_input_.active()) {
    // Created only when absent, so an existing view is refilled in place.
    if (!f.text_view) f.text_view.emplace();
    text_input_.frame_view(*f.text_view);
  } else {
    f.text_view.reset();
  }
  return f;
}

}  // namespace ov_platform::input
