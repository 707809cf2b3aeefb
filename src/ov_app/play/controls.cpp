/*
 * Turns one frame of raw input into the player's actions, presses and requests, and hands them on
 * to the chat, the wheel, the prompts, the camera and the sound. `controls_frame` runs these in a
 * fixed order over the shared `Controls`, where an earlier step can close or empty what a later
 * one reads. `take_tick_record` then builds the simulation's input from what has gathered there.
 */
#include "ov_app/play/controls.hpp"

#include "ov_app/app.hpp"
#include "ov_app/sound_files/step.hpp"
#include "ov_base/numeric.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_app::play::controls {
namespace {

using input_map::Action;
using input_map::bit;
using ov_platform::input::InputDevice;

// The camera distance one wheel notch moves, metres, and its range.
constexpr double kZoomStep = 0.5;
constexpr double kMinDistance = 1.5;
constexpr double kMaxDistance = 6.0;

// Opposite keys cancel out: forward with back asks for nothing, but adding right to them does
// count. Any non-zero stick value counts too, with no dead zone applied here.
bool movement_asked(const Controls& c) {
  const std::uint64_t h = c.actions.held;
  const bool keys = ((h & bit(Action::Forward)) != 0) != ((h & bit(Action::Back)) != 0) ||
                    ((h & bit(Action::Right)) != 0) != ((h & bit(Action::Left)) != 0);
  const auto moving = [](const std::array<double, 2>& v) { return v[0] != 0.0 || v[1] != 0.0; };
  return keys || moving(c.actions.movement) || moving(c.touch.movement);
}

// Drops every touch in progress, so a finger already down when the chat opens stops steering.
// `talk` and `riding` are left alone, as they are not touches.
void clear_touches(hud_layout::TouchState& touch) {
  touch.stick_active = false;
  touch.look_touches.clear();
  touch.button_touches.clear();
  touch.camera_held = false;
  touch.gait = 0;
  touch.movement = {0.0, 0.0};
}

void camera_switches(GameState& game, Controls& c) {
  LiveSettings& live = game.live_settings;
  if (c.presses.third_person || c.touch_presses.third_person) {
    live.third_person = !live.third_person;
    c.settings_changed_in_play = true;
  }
  // Counts towards zero from either side, one notch at a time. From 5.5 m, two positive notches
  // give 6.0 and then stay at 6.0; the change is still flagged when the clamp holds the distance.
  for (std::int32_t n = c.presses.zoom_steps; n != 0; n -= n > 0 ? 1 : -1) {
    live.camera_distance =
        ov_base::clamp(live.camera_distance + (n > 0 ? kZoomStep : -kZoomStep), kMinDistance, kMaxDistance);
    c.settings_changed_in_play = true;
  }
}

}  // namespace

// Assigns just the `Levels` part of the sound settings, so their other members keep their values.
// The change is marked with its time instead of being written to file here, unlike in
// `press_mute`.
void set_audio(GameState& game, const AudioChange& change, double now) {
  static_cast<ov_audio::settings::Levels&>(game.sound.settings) = change.levels;
  game.sound.switches = change.switches;
  sound_files::share_levels(game.sound);
  game.controls.marks.audio = true;
  game.controls.marks.changed_at = now;
}

void press_mute(GameState& game) {
  Controls& c = game.controls;
  bool& muted = game.sound.settings.muted;
  muted = !muted;
  sound_files::share_levels(game.sound);
  sound_files::write_settings(game.sound);
  if (!muted) {
    c.feed.emplace_back("Sound on");
  } else {
    c.feed.push_back(fmt::format("Sound off ({} to turn it back on)",
                                 input_map::action_label(game.key_map, InputDevice::KeyboardMouse, Action::Mute)));
  }
}

void controls_frame(GameState& game, const ov_platform::input::InputFrame* input, const ControlsFrame& frame) {
  Controls& c = game.controls;
  // Feed lines last for one frame: whoever shows them must read them before the next call.
  c.feed.clear();
  take_settings_reads(game);
  // Without a snapshot the last known device stays. A touch used further down overrides this
  // choice.
  if (input != nullptr) c.device = input->last_device;
  const double scale = settings::ui_scale(frame.width, frame.height, game.settings.hud_scale);
  const auto width = static_cast<float>(frame.width / scale);
  const auto height = static_cast<float>(frame.height / scale);
  const bool chat_was_open = c.chat.open;
  // Worked out before `chat_step`, so it is still true in the frame in which the chat opens. Later
  // steps that must stop at once have to look at `c.chat.open` as well.
  const bool reach = frame.controls && !frame.held && !c.chat.open;

  action_input::FrameContext context;
  context.clock = game.play.play_clock;
  context.dt = frame.dt;
  context.controls = reach;
  context.numbered_choices = c.wheel.open() || c.prompt.takes_numbers();
  context.wheel_steers = c.wheel.steers();
  context.third_person = game.live_settings.third_person;
  context.weapon_lock = c.weapon_lock;
  context.current_slot = c.current_slot;
  context.owned_slots = c.owned_slots;
  context.touch_talk = c.touch.talk;
  c.actions.riding = frame.riding;
  c.touch.riding = frame.riding;

  // Touches first, so that the touch stick and buttons join the keys' state.
  c.touch_presses = {};
  // Touch and then keys, mouse and pad work on this copy of the look angles, which is written back
  // near the end. A change made to `game.play` in between would be lost.
  c.actions.yaw = game.play.look_yaw;
  c.actions.pitch = game.play.look_pitch;
  // When this is skipped, `touch_presses` stays empty from the reset above, so a tap of the last
  // frame cannot count twice.
  if (input != nullptr && frame.focus && !chat_was_open) {
    touch_input::touch_input(c.touch, c.actions, c.touch_presses, input->touches, scale, game.settings, context,
                             width, height);
    if (c.touch_presses.used) c.device = InputDevice::Touch;
  }
  if (input != nullptr) {
    action_input::action_input(c.actions, c.presses, *input, c.key_lookup.lookup(game.key_map), game.settings,
                               context);
  } else {
    c.presses = {};
  }
  // Runs after both readers, so a hold taken up this frame is let go as well.
  if (!reach) touch_input::release_holds(c.touch);

  // The chat opens and closes before the wheel reads the presses.
  chat::ChatFrame chat_frame;
  chat_frame.dt = frame.dt;
  chat_frame.takes_input = input != nullptr && frame.controls;
  chat_frame.chat_press = c.presses.chat_pressed || c.touch_presses.chat;
  chat_frame.device = c.device;
  chat_frame.map = &game.key_map;
  // A press made together with the chat key could otherwise still reach the tick record as an
  // action or a weapon change.
  if (chat::chat_step(c.chat, chat_frame) == chat::ChatChange::Opened) {
    c.wheel.phase = wheel::Phase::Closed;
    c.actions.pressed = 0;
    c.actions.weapon.changed = false;
    clear_touches(c.touch);
  }

  wheel::WheelFrame wheel_frame;
  wheel_frame.closes = !reach || frame.dying || c.chat.open;
  wheel_frame.presses = &c.presses;
  wheel_frame.riding = frame.riding;
  wheel_frame.movement_asked = movement_asked(c);
  wheel_frame.touch_emote_tap = c.touch_presses.emote;
  wheel_frame.interface_tap = c.touch_presses.interface_press;
  // Points into the caller's snapshot, so it holds only for this frame.
  wheel_frame.pad = input != nullptr && input->pad_state ? &*input->pad_state : nullptr;
  if (input != nullptr) wheel_frame.mouse_motion = input->mouse_motion;
  wheel_frame.scale = scale;
  wheel_frame.width = width;
  wheel_frame.height = height;
  wheel_frame.dt = frame.dt;
  const wheel::WheelOutcome picked = wheel::wheel_step(c.wheel, wheel_frame);
  // Written only when something was picked: a frame without a pick leaves an earlier request
  // waiting for the tick record.
  if (picked.emote) c.requests.emote = picked.emote;
  if (picked.feed) c.feed.push_back(*picked.feed);
  if (picked.quick_message) {
    // Offline the phrase shows over the knight; in first person the feed repeats it.
    if (auto line = chat::quick_message_feed(*picked.quick_message, !game.live_settings.third_person)) {
      c.feed.push_back(std::move(*line));
    }
  }

  if (reach && !frame.dying && input != nullptr) {
    prompt::PromptFrame prompt_frame;
    if (c.presses.numbered) prompt_frame.numbered = c.presses.choice;
    if (input->pad_state) {
      prompt_frame.pad_pressed = input->pad_state->pressed;
      prompt_frame.pad_held = input->pad_state->held;
    }
    prompt_frame.tap = c.touch_presses.interface_press;
    prompt_frame.touch = c.device == InputDevice::Touch;
    prompt_frame.width = width;
    for (const std::uint8_t key : input->keys_pressed) {
      prompt_frame.key_y = prompt_frame.key_y || key == ov_platform::input::keys::code(ov_platform::input::keys::Key::KeyY);
    }
    if (const auto code = prompt::prompt_choice(c.prompt, prompt_frame)) c.requests.hud_choice = *code;
  }

  // Asks only whether the frame is held, not for `reach`, so an open chat does not by itself stop
  // a camera switch here.
  if (!frame.held) camera_switches(game, c);
  if (c.presses.mute) press_mute(game);
  game.play.look_yaw = c.actions.yaw;
  game.play.look_pitch = c.actions.pitch;

  // Several notches in one frame lead to a single write. It starts from the stored settings and
  // replaces the two live camera values, so the others go back unchanged.
  if (c.settings_changed_in_play) {
    c.settings_changed_in_play = false;
    play::settings::PlaySettings changed = game.settings;
    changed.third_person = game.live_settings.third_person;
    changed.camera_distance = game.live_settings.camera_distance;
    write_settings(game, changed);
  }
}

// Without controls the record is neutral and `c.requests` is not touched, so a waiting request
// stays for a later tick.
ov_sim::resources::PlayerInput take_tick_record(GameState& game, std::uint32_t player, bool controls) {
  if (!controls) return tick_input::neutral_record(player);
  Controls& c = game.controls;
  return tick_input::build_input_record(c.actions, c.touch, c.requests, player);
}

}  // namespace ov_app::play::controls
