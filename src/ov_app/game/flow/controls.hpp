// This file defines the player's controls in play (`Controls`): the action, touch, wheel, chat and prompt
// states with the frame's presses and the one-shot requests for the next tick, and the frame step that runs
// them in order (`controls_frame`): touches, keys and pad, chat, the pause banner's resume, wheel, prompt, the
// camera switches and the mute key. The ticks take their input records from it (`take_tick_record`).
//
// The lines the mute key, the wheel and the quick messages tell the player go straight to the HUD feed. The
// audio mix the mute key and the settings screen change is the sound's own settings (`GameState::sound`).
#pragma once

#include "ov_app/controls/action_input.hpp"
#include "ov_app/play/chat.hpp"
#include "ov_app/hud/law.hpp"
#include "ov_app/controls/hud_layout.hpp"
#include "ov_app/play/prompt.hpp"
#include "ov_app/play/tick_input.hpp"
#include "ov_app/play/touch_input.hpp"
#include "ov_app/controls/wheel.hpp"
#include "ov_app/frame/quality.hpp"
#include "ov_audio/settings.hpp"
#include "ov_devices/input.hpp"
#include "ov_sim/resources.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::play::controls {

// A change of the audio mix from the settings screen: the volumes and mute, and its three further switches.
struct AudioChange {
  ov_audio::settings::Levels levels;
  std::array<std::uint8_t, 3> switches{};
  friend bool operator==(const AudioChange&, const AudioChange&) = default;
};

// A graphics request of the settings screen, passed to the game step: knobs set one by one, a preset chosen,
// or the presets measured on this machine.
inline constexpr std::uint8_t kCustomRequest = 0;
inline constexpr std::uint8_t kPresetRequest = 2;
inline constexpr std::uint8_t kRedetectRequest = 4;
struct GraphicsRequest {
  std::uint8_t kind = kCustomRequest;
  quality::QualityKnobs knobs{};  // custom
  std::uint8_t level = 0;         // preset: 0 low .. 3 ultra
};

// The settings screen's outcome, waiting for the flow to apply it; each field empty means no change.
struct PendingChanges {
  std::optional<settings::PlaySettings> settings;
  std::optional<input_map::KeyMap> key_map;
  std::optional<AudioChange> audio;  // the volumes, mute and switches
  std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> devices;  // input, output
  std::optional<std::pair<float, std::uint8_t>> voice;  // level and mode
  std::optional<GraphicsRequest> graphics;
  bool watch_audio_devices = false;
  bool runtime_download_page = false;
  std::optional<bool> dynamic;
  std::optional<bool> health_regen;
  std::optional<std::uint8_t> online_setting;
  std::optional<std::uint8_t> upscaler;
  std::optional<std::uint8_t> framegen;
};

// What the settings-file step saves next, and when the last change came (play clock seconds).
struct SaveMarks {
  bool settings = false;
  bool audio = false;
  bool graphics = false;
  double changed_at = -std::numeric_limits<double>::infinity();
};

struct Controls {
  ov_app::controls::action_input::ActionState actions;
  ov_app::controls::action_input::ScreenPresses presses;
  hud_layout::TouchState touch;
  touch_input::TouchPresses touch_presses;
  ov_app::controls::wheel::WheelState wheel;
  chat::ChatState chat;
  ui::screens::chat::ChatPanel chat_panel;  // run every frame; the HUD step draws its tree
  prompt::Prompt prompt;                    // what the HUD asks this frame
  std::vector<hud_layout::Rect> prompt_boxes;  // its answer boxes as the HUD lays them out, interface units
  // The pause banner's "Resume the world" button as this frame lays it out, in window pixels; none while the
  // banner shows no button (the probe tells a scripted run where it is).
  std::optional<hud_layout::Rect> resume_button;
  hud::law::LawScratch prompt_scratch;         // the texts the boxes' layout measures
  tick_input::TickRequests requests;
  input_map::KeyLookupCache key_lookup;  // of the game's key map
  ov_platform::input::InputDevice device = ov_platform::input::InputDevice::KeyboardMouse;
  // Read beside the weapon choice; each frame the slot in the knight's hand and the slots of his gear, ascending.
  std::uint8_t current_slot = 0;
  std::vector<std::uint8_t> owned_slots = {0, 1};
  bool weapon_lock = false;
  bool settings_changed_in_play = false;  // the camera switches changed the live settings this frame
  float voice_level = 1.0f;
  std::uint8_t voice_mode = 0;
  PendingChanges pending;
  SaveMarks marks;
};

// What the flow knows of the frame.
struct ControlsFrame {
  double dt = 0.0;
  bool controls = false;   // the flow lets the controls drive the knight
  bool focus = false;      // the play view has the input focus
  // The flow's interface holds: a screen, a panel or the chat is over the game, or the play view has not the
  // focus; the keys, pad and touches then reach only the screens, the chat and the mute.
  bool interface_holds = false;
  bool held = false;       // the world is held still this frame
  bool dying = false;      // the fall on death runs
  bool riding = false;
  bool first_person = true;
  bool other_screen = false;  // another in-play screen is open (the chat key does not open the chat)
  // A menu page took this frame's keys (the title's pages, or the pause or run-end page over play): what is
  // typed there is the page's, so not even the mute key reaches the game.
  bool page_keys = false;
  float width = 1280.0f;   // the window, logical pixels
  float height = 720.0f;
  float pixel_scale = 1.0f;  // the HUD's pixels per unit, at which the chat panel is laid out and drawn
};

// Runs the player's controls for one frame; `input` is null on a frame without input.
void controls_frame(GameState& game, const ov_platform::input::InputFrame* input, const ControlsFrame& frame);

// The input record of the coming tick (consuming the presses), or the neutral record without controls. In third
// person its look is the camera's aim override (`aimed_look`), so that the knight faces what the crosshair covers.
ov_sim::resources::PlayerInput take_tick_record(GameState& game, std::uint32_t player, bool controls);

// Sends quick message `index` (0 to 7; any other sends nothing): to the session online, with the knight's x
// and z when his body is in the views; offline over his own head, and in first person as a feed line too.
void send_quick_message(GameState& game, std::uint8_t index);

// Whether the online pause banner shows its "Resume the world" button this frame, as its layout lays it out:
// another member's pause holds the world, this player hosts the game, and no showcase hides the banner.
bool banner_offers_resume(const GameState& game);

// Asks the online game's host to resume the world another member's pause holds (the pause banner's button):
// the hold ends when the host's next snapshot comes, not here. Nothing without an online game and its link.
void send_resume(GameState& game);

// Stores the mix and switches of `change` in the audio settings, hands the engine's shared mix its copy
// (each volume limited to 0 to 1) and marks the audio settings for saving.
void set_audio(GameState& game, const AudioChange& change, double now);

// Flips the mute of the audio settings, hands it to the engine's shared mix, writes "audio.txt" once the
// start-up reads are done, and tells the player ("Sound on", or "Sound off (N to turn it back on)").
void press_mute(GameState& game);

}  // namespace ov_app::play::controls
