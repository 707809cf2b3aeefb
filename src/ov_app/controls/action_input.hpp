// This file defines the player's action state (`ActionState`) and the step that fills it once a frame from
// the frame's input snapshot (`action_input`): presses and holds through the key map, the hold-or-toggle
// modes, mouse look, the wheel, and the pad's fixed mapping (`pad_input`). The screen presses of the frame
// (`ScreenPresses`) come out beside it for the screens, the chat and the wheel; the ticks build their input
// records from the action state (tick_input.hpp).
//
// Everything here is a function of its arguments: the flow passes what it knows of the frame in
// `FrameContext`.
#pragma once

#include "ov_app/controls/input_map.hpp"
#include "ov_app/controls/pad_bits.hpp"
#include "ov_app/controls/settings.hpp"
#include "ov_devices/input.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <span>

namespace ov_app::controls::action_input {


// The pitch limit of every look, radians either way.
inline constexpr double kPitchLimit = 1.45;
// Two sprint presses at most this far apart (seconds) are a double tap.
inline constexpr double kDoubleTap = 0.35;

// The weapon slot the player chose: `chosen` stays with the slot; `changed` is taken by the next tick.
struct WeaponChoice {
  bool chosen = false;
  std::uint8_t slot = 0;
  bool changed = false;
  friend bool operator==(const WeaponChoice&, const WeaponChoice&) = default;
};

// The player's actions as the ticks read them. Masks have bit n for `Action` n.
struct ActionState {
  std::uint64_t held = 0;
  std::uint64_t pressed = 0;   // pressed since a tick last consumed them
  std::uint64_t toggles = 0;   // latches of sprint, crouch and block in toggle mode
  bool crouch_held = false;    // crouch as the camera sees it
  double last_sprint_press = -std::numeric_limits<double>::infinity();  // play clock seconds
  bool sprint_double_tap = false;
  WeaponChoice weapon;
  // A slot was chosen during the current frame. The wheel and the D-pad step on from that slot, but from the
  // current one when the choice is older: its changed flag stays set until a tick takes it.
  bool weapon_chosen_now = false;
  double yaw = 0.0;    // radians
  double pitch = 0.0;  // radians, −1.45 to 1.45
  std::array<float, 2> look_accumulator{};  // mouse units
  std::array<double, 2> movement{};         // the pad's left stick, right and forward positive
  float wheel_accumulator = 0.0f;           // wheel notches not yet taken
  double look_ramp = 0.0;                   // 0 to 1: the pad's turn boost at the stick's rim
  float view_timer = 0.0f;                  // seconds the pad's View button has been held
  bool view_held = false;
  bool view_tap_pending = false;
  // The pad's holds and latches for the ticks.
  bool pad_block = false;
  bool pad_interact = false;
  bool pad_attack = false;
  bool pad_crouch_latch = false;
  bool pad_sprint_latch = false;
  std::uint8_t pad_gait = 0;  // 0 none, 1 trot, 2 gallop (riding only)
  bool riding = false;        // copied from the views by the tick phase
};

// The frame's presses for the screens, the chat and the wheel; made fresh every frame.
struct ScreenPresses {
  std::uint64_t actions = 0;  // every action a binding of which went down this frame
  std::int32_t zoom_steps = 0;
  bool numbered = false;     // a number key answered the wheel or a prompt, with `choice`
  std::uint8_t choice = 0;   // 0 to 7
  bool third_person = false;
  bool showcase = false;
  bool map = false;
  bool inventory = false;
  bool sheet = false;
  bool mute = false;
  bool use_item = false;
  bool next_item = false;
  bool pad_menu = false;
  bool emote_pressed = false;
  bool emote_held = false;
  bool quick_chat_pressed = false;
  bool quick_chat_held = false;
  bool talk_held = false;  // push to talk
  bool chat_pressed = false;
};

// What the flow knows of the frame.
struct FrameContext {
  double clock = 0.0;  // play clock, seconds
  double dt = 0.0;     // the frame's time step, seconds
  bool controls = true;           // no screen, panel or chat holds the controls, and the view has the focus
  bool numbered_choices = false;  // the wheel is open or a prompt offers answers: number keys answer them
  bool wheel_steers = false;      // the wheel is open in its keys-and-mouse or pad mode
  bool third_person = false;      // the live third-person setting
  bool showcase = false;          // a showcase camera runs
  bool weapon_lock = false;       // the weapon may not be changed now
  std::uint8_t current_slot = 0;
  std::span<const std::uint8_t> owned_slots;  // ascending
  float view_hold_time = 0.5f;    // seconds View is held before it opens the map
  bool touch_talk = false;        // the touch talk button is down
};

// Fills the frame's presses and updates the action state from the input snapshot.
void action_input(ActionState& state, ScreenPresses& presses, const ov_platform::input::InputFrame& input,
                  const play::input_map::KeyLookup& lookup, const play::settings::PlaySettings& settings,
                  const FrameContext& frame);
// The same through a key map, making its lookup for this one call; a frame loop keeps a `KeyLookupCache`.
void action_input(ActionState& state, ScreenPresses& presses, const ov_platform::input::InputFrame& input,
                  const play::input_map::KeyMap& map, const play::settings::PlaySettings& settings, const FrameContext& frame);

// The pad's part of `action_input`: the fixed mapping of a connected pad's buttons and sticks.
void pad_input(ActionState& state, ScreenPresses& presses, const ov_platform::input::pads_native::PadState& pad,
               const play::settings::PlaySettings& settings, const FrameContext& frame);

// A stick of `x`, `y` through the dead zone `d`: zero up to the dead zone, then rising to full length.
std::array<double, 2> dead_zone(double x, double y, double d);

// Whether a binding of `action` went down this frame (a key or a mouse button).
bool went_down(const ov_platform::input::InputFrame& input, const play::input_map::KeyMap& map, play::input_map::Action action);

}  // namespace ov_app::controls::action_input
