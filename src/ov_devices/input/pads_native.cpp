/*
 * Turns SDL controller events and raw axis values into the state of one active pad per frame.
 * `handle_event` only queues connections; `step` then opens and closes pads from that queue,
 * filters the axes of the open ones, chooses the active pad and passes its reading to
 * `PadState::update`, which finds the button edges against the previous held mask. Events
 * therefore have to be handed in before the `step` that should see them. The pad map owns the open
 * controllers until an unplug or the destructor closes them.
 */
#include "ov_devices/input/pads_native.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <SDL.h>

#include <cmath>

namespace ov_platform::input::pads_native {
namespace {

constexpr std::string_view kPadsTarget = "ov_platform::input::pads_native";
// Compared with filtered values, both to count a trigger as held and to detect activity. With the
// default dead zone a raw trigger must pass about 0.46, since (0.46 - 0.1) / 0.9 = 0.4.
constexpr float kActivity = 0.4f;
constexpr float kStickActivity = 0.5f;

constexpr std::uint32_t bit(PadButton b) { return std::uint32_t{1} << static_cast<unsigned>(b); }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// SDL's standard buttons in the program's order; the triggers are axes in SDL and read apart.
constexpr SDL_GameControllerButton kSdlButtons[kPadButtons] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_INVALID,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_GUIDE,
};

// The raw range is lopsided, -32768 to 32767, so each side has its own divisor and both ends land
// exactly on -1 and 1.
float axis_unit(Sint16 raw) { return raw < 0 ? static_cast<float>(raw) / 32768.0f : static_cast<float>(raw) / 32767.0f; }

// Keeps a new filtered value unless it moves less than the minimum change away from the stored one (a
// return to exactly 0 always counts, so a released stick reads 0).
void store(float& stored, float value) {
  // The distance is measured from the stored value, so slow drift adds up until it counts: with
  // 0.50 stored, 0.505 is dropped and 0.52 is kept.
  if (value != 0.0f && std::fabs(value - stored) < filters::kMinChange) return;
  stored = value;
}

}  // namespace

namespace filters {

// Scales both axes by one factor, which keeps the stick's direction. For (0.55, 0) the length is
// 0.55, the rescaled length (0.55 - 0.1) / 0.9 = 0.5, and the result (0.5, 0).
std::array<float, 2> stick(float x, float y, float dead_zone) {
  const float m = std::fmin(1.0f, std::sqrt(x * x + y * y));
  // With a dead zone of 0 or more this also keeps a zero length out of the division below.
  if (m <= dead_zone) return {0.0f, 0.0f};
  const float scale = (m - dead_zone) / (1.0f - dead_zone) / m;
  return {x * scale, y * scale};
}

float single(float v, float dead_zone) {
  const float m = std::fmin(1.0f, std::fabs(v));
  if (m <= dead_zone) return 0.0f;
  return v * ((m - dead_zone) / (1.0f - dead_zone) / m);
}

}  // namespace filters

// Static because it creates and drops the state as well as changing it. A null reading or one
// without a name means no pad and empties the state.
bool PadState::update(std::optional<PadState>& state, const PadReading* reading) {
  if (reading == nullptr || !reading->name) {
    state.reset();
    return false;
  }
  // The trigger bits that arrive here follow the 0.75/0.65 thresholds; they are cleared and set
  // again from the values, so a trigger at 0.5 counts as held in the state.
  std::uint32_t current = reading->pressed & ~(bit(PadButton::LeftTrigger) | bit(PadButton::RightTrigger));
  if (reading->values[6] > kActivity) current |= bit(PadButton::LeftTrigger);
  if (reading->values[7] > kActivity) current |= bit(PadButton::RightTrigger);
  // A fresh state has an empty name, which `pad_display_name` does not produce, so the name test
  // below treats the first frame as a new pad.
  if (!state) state.emplace();
  std::uint32_t previous = state->held;
  if (state->name != *reading->name) {
    state->name.assign(*reading->name);
    previous = current;  // a new pad's first frame has no edges
  }
  // Going from held 01 to held 11 (binary) gives pressed 10 and released 00.
  state->pressed = current & ~previous;
  state->released = previous & ~current;
  state->held = current;
  state->sticks = reading->sticks;
  state->values = reading->values;
  return shows_activity(*reading);
}

// The comparisons are strict and sticks are judged axis by axis: (0.45, 0.45) is about 0.64 long
// but does not count.
bool shows_activity(const PadReading& reading) {
  if (reading.pressed != 0) return true;
  for (float v : reading.values) {
    if (v > kActivity) return true;
  }
  for (float s : reading.sticks) {
    if (std::fabs(s) > kStickActivity) return true;
  }
  return false;
}

// Narrows a view step by step and copies at the end. " 045e-028e-Pad X (USB) " is trimmed, loses
// "(USB)", then "045e-", then "028e-", and leaves "Pad X".
std::string pad_display_name(std::string_view name) {
  name = ov_base::trim(name);
  if (!name.empty() && name.back() == ')') {
    const auto open = name.rfind('(');
    if (open != std::string_view::npos) name = ov_base::trim(name.substr(0, open));
  }
  // A first dash at index 4 proves that the four characters before it exist, so this test has to
  // come before the indexing.
  if (name.find('-') == 4 && is_hex(name[0]) && is_hex(name[1]) && is_hex(name[2]) && is_hex(name[3])) {
    name.remove_prefix(5);
    const auto dash = name.find('-');
    if (dash != std::string_view::npos) name.remove_prefix(dash + 1);
  }
  if (name.empty()) return "Controller";
  return std::string(name);
}

Gamepads::Gamepads() {
  // Pads keep reporting while the window is not focused: a test display has no window manager to focus it.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // On failure `ok_` stays false, which makes `step` report no pad and keeps the destructor from
  // quitting a subsystem that did not start.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    ov_base::log(ov_base::LogLevel::Warn, kPadsTarget, "gamepads: {}", SDL_GetError());
    return;
  }
  ok_ = true;
}

Gamepads::~Gamepads() {
  if (!ok_) return;
  // The controllers are closed while the subsystem that provides them is still running.
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::handle_event(const SDL_Event& event) {
  if (event.type == SDL_CONTROLLERDEVICEADDED) queued_.emplace_back(PadEvent::Kind::Connected, event.cdevice.which);
  if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    queued_.emplace_back(PadEvent::Kind::Disconnected, event.cdevice.which);
  }
}

// The pointer is borrowed: a later `step` closes the controller when its pad is unplugged, so
// fetch it anew rather than keep it.
_SDL_GameController* Gamepads::active_controller() const {
  if (!active_) return nullptr;
  const auto it = pads_.find(*active_);
  return it == pads_.end() ? nullptr : it->second.controller;
}

void Gamepads::filter_axes(Pad& pad) {
  const auto raw = [&](SDL_GameControllerAxis a) { return axis_unit(SDL_GameControllerGetAxis(pad.controller, a)); };
  // Stick Y grows downward in SDL and upward here.
  const auto left = filters::stick(raw(SDL_CONTROLLER_AXIS_LEFTX), -raw(SDL_CONTROLLER_AXIS_LEFTY));
  const auto right = filters::stick(raw(SDL_CONTROLLER_AXIS_RIGHTX), -raw(SDL_CONTROLLER_AXIS_RIGHTY));
  store(pad.axes[0], left[0]);
  store(pad.axes[1], left[1]);
  store(pad.axes[2], right[0]);
  store(pad.axes[3], right[1]);
  store(pad.axes[4], filters::single(raw(SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
  store(pad.axes[5], filters::single(raw(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
  // Between 0.65 and 0.75 the bit keeps its former value. A trigger going 0.70, 0.76, 0.70, 0.64
  // is up, down, down, up, so jitter around one threshold does not make it flicker.
  for (int t = 0; t < 2; ++t) {
    const std::uint32_t b = bit(t == 0 ? PadButton::LeftTrigger : PadButton::RightTrigger);
    const float v = pad.axes[4 + t];
    if (v >= filters::kPressAt) pad.analog_pressed |= b;
    if (v < filters::kReleaseAt) pad.analog_pressed &= ~b;
  }
}

// Starts from an empty reading so nothing of the previously read pad remains. The name is left
// unset; `step` adds it for the active pad.
void Gamepads::read(Pad& pad, PadReading& reading) {
  reading = PadReading{};
  for (std::size_t i = 0; i < kPadButtons; ++i) {
    const auto b = kSdlButtons[i];
    if (b == SDL_CONTROLLER_BUTTON_INVALID || !SDL_GameControllerHasButton(pad.controller, b)) continue;
    if (SDL_GameControllerGetButton(pad.controller, b) != 0) {
      reading.values[i] = 1.0f;
      reading.pressed |= std::uint32_t{1} << i;
    }
  }
  // Slots 6 and 7 are the triggers, which the loop skipped as SDL has no button for them.
  reading.values[6] = pad.axes[4];
  reading.values[7] = pad.axes[5];
  reading.pressed |= pad.analog_pressed;
  reading.sticks = {pad.axes[0], pad.axes[1], pad.axes[2], pad.axes[3]};
}

// The order matters: connections first, then filtering, then the choice of pad, so the choice sees
// this frame's pads and values. Reports are appended to `events`, which is not cleared here.
bool Gamepads::step(std::vector<PadEvent>& events, std::optional<PadState>& state) {
  if (!ok_) {
    state.reset();
    return false;
  }
  for (const auto& [kind, which] : queued_) {
    if (kind == PadEvent::Kind::Connected) {
      SDL_GameController* controller = SDL_GameControllerOpen(which);
      if (controller == nullptr) continue;
      const std::int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (pads_.contains(id)) {
        // SDL counts the opens of a controller, so this gives back the extra one and the stored
        // pointer stays open.
        SDL_GameControllerClose(controller);  // SDL reports pads present at start twice
        continue;
      }
      const char* name = SDL_GameControllerName(controller);
      Pad pad{controller, pad_display_name(name != nullptr ? name : "")};
      // The report copies the name before `pad` is moved into the map.
      events.push_back(PadEvent{PadEvent::Kind::Connected, pad.name});
      pads_.emplace(id, std::move(pad));
    } else {
      const auto it = pads_.find(which);
      if (it == pads_.end()) continue;
      events.push_back(PadEvent{PadEvent::Kind::Disconnected, it->second.name});
      SDL_GameControllerClose(it->second.controller);
      pads_.erase(it);
      if (active_ == which) active_.reset();
    }
  }
  queued_.clear();
  for (auto& [id, pad] : pads_) filter_axes(pad);

  // The highest id showing activity this frame takes over; the current pad keeps its place otherwise.
  std::optional<std::int32_t> candidate = active_;
  bool have = active_ && pads_.contains(*active_);
  PadReading reading;
  for (auto& [id, pad] : pads_) {
    // Ids are visited in rising order and a later busy pad replaces an earlier candidate. With
    // pads 0 and 1 both busy, 1 wins whichever was active; with 1 active but idle and 0 busy, 0
    // wins.
    if (have && candidate == id) continue;
    read(pad, reading);
    if (shows_activity(reading)) {
      candidate = id;
      have = true;
    }
  }
  if (have) {
    active_ = candidate;
  } else {
    // Reached when there is no active pad and none is busy; the map is sorted, so its first entry
    // is the lowest id.
    active_ = pads_.empty() ? std::nullopt : std::optional<std::int32_t>(pads_.begin()->first);
  }
  if (!active_) return PadState::update(state, nullptr);
  Pad& pad = pads_.at(*active_);
  read(pad, reading);
  // A borrowed view into the map's pad; `update` copies the name before this function returns.
  reading.name = pad.name;
  return PadState::update(state, &reading);
}

}  // namespace ov_platform::input::pads_native
