// This file defines the game's part of the application state, `GameState`, which the game step is handed every
// frame, with what it holds of the start-up (`StartReads`, `AccountStart`) and of the play flow's requests to the
// shell (`CaptureRequest`, `RumbleRequest`). The shell's own state around it (`App`) is in shell/app.hpp; a
// step that reads only a few fields of the game state takes those instead.
#pragma once

#include "ov_app/frame/graphics.hpp"
#include "ov_app/frame/pacing.hpp"
#include "ov_app/frame/stats.hpp"
#include "ov_app/game/loading.hpp"
#include "ov_app/game/settings_files.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/game/sync_state.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/game/flow/controls.hpp"
#include "ov_app/play/flow_crash.hpp"
#include "ov_app/game/flow/menu.hpp"
#include "ov_app/game/flow/screens.hpp"
#include "ov_app/play/saves_profile.hpp"
#include "ov_app/play/state.hpp"
#include "ov_app/sound_files/sound_state.hpp"
#include "ov_app/ui/picture_state.hpp"
#include "ov_app/update/native.hpp"
#include "ov_devices/audio.hpp"
#include "ov_devices/clipboard.hpp"
#include "ov_devices/input.hpp"
#include "ov_devices/input/text.hpp"
#include "ov_devices/keychain.hpp"
#include "ov_ecs/schedule.hpp"
#include "ov_ecs/world.hpp"
#include "ov_platform/net/web.hpp"
#include "ov_platform/pending.hpp"
#include "ov_platform/storage/native.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::menus {
struct Menus;
}

namespace ov_app {

// The target of the shell's log lines.
inline constexpr std::string_view kLogTarget = "ov_app";

// The settings files and account markers read at start; their owners take the answers frames later.
struct StartReads {
  std::optional<ov_platform::storage::Storage> storage;
  std::optional<ov_platform::Pending<ov_platform::DataResult>> graphics, audio, profile, settings, keys;
  std::optional<ov_platform::Pending<ov_platform::DataResult>> places;  // the knights' kept places
};

// The started parts of the account state: its own storage, the HTTP worker, the service address, the
// credential store with the read of `session`, and the read of `account-offered`. A plain record until the
// account client lands and takes them.
struct AccountStart {
  std::optional<ov_platform::storage::Storage> storage;
  std::optional<ov_platform::net::WebClient> web;
  std::string base_url;
  ov_platform::keychain::Keychain keychain;
  std::optional<ov_platform::Pending<ov_platform::DataResult>> session;
  std::optional<ov_platform::Pending<ov_platform::DataResult>> account_offered;
};

// The cursor-capture request of the game's step.
enum class CaptureRequest : std::uint8_t { Release = 0, Capture = 1, Nothing = 2 };

// A rumble the game asked for this frame.
struct RumbleRequest {
  bool asked = false;
  float seconds = 0.0f;
  float strong = 0.0f;
  float weak = 0.0f;
};

// A view staged on one knight in place of the player's own (a title scene that shows a knight, say): the
// camera shows `subject`, the HUD is drawn over it only when `hud` is set, and `view` (0 to 2) says how the
// boats are drawn under it: their view mode (`water::BoatsFrame`) is 2 minus it, so 0 draws no boats, 1 draws
// them over emptied figure lists and 2 as in the player's own view. The play flow stages it; nothing in the game stages one yet: the front end stands on the menu scene,
// which shows no knight, and the showcase turn keeps the player's own view with the HUD in its message mode.
struct StagedView {
  std::uint32_t subject = 0;  // the simulation id shown; his own speech bubbles and his head are left out
  bool hud = false;
  std::uint8_t view = 0;
};

// The game's part of the application state, handed to the game step every frame.
struct GameState {
  ov_ecs::World play_world;  // empty until the play world is constructed (play_world.hpp)
  ov_ecs::Schedule play_schedule{"play"};  // run once a frame by the game step
  ov_ecs::Entity camera = ov_ecs::Entity::placeholder();  // the one entity with the stream focus
  GraphicsSettings graphics;
  std::optional<ui::UiPictures> ui_pictures;
  sound_files::SoundState sound;  // the mixer until the output takes it, its shared ends, the bank loading
  // The audio output, once started over the mixer (`sound.output` points at it). Declared after `sound`, so
  // it goes first: the output thread is told to stop before the mixer's shared ends are let go of.
  std::unique_ptr<ov_platform::audio::AudioOut> audio_out;
  std::array<float, 2> reference_size{1280.0f, 720.0f};  // handed to the play flow every frame
  StartReads reads;
  AccountStart account;
  play::settings::PlaySettings settings;  // the record in use; stored through `write_settings`
  LiveSettings live_settings;
  SettingsFiles settings_files;
  play::input_map::KeyMap key_map = play::input_map::default_key_map();
  play::controls::Controls controls;  // the player's keys, pad, touch, chat, wheel and prompt
  play::PlayState play;             // the play flow's state
  play::saves::Saves saves;         // the profile, handed the start-up read by the play flow
  std::optional<play::flow::CrashOffer> crash;  // the previous run's crash report while the menus offer it
  play::flow::UpdateFields update;              // the updater's status as the menus show it
  std::shared_ptr<update::native::UpdateSlot> update_slot;  // none without an installed updater
  play::flow::PlayScreens screens;  // the map, the items screen and the character sheet
  game::loading::Loading loading;   // entering a game
  online::game::OnlineSlot online;  // the online game, if any, and what joining needs
  game::FrameSyncState frame_sync;  // the frame sync's marks and its thread start
  bool set_up_requested = false;    // a new local game is to be set up by the next game step
  bool set_up_done = false;         // a local game (or the menu world) has been set up
  std::vector<game::TimingSpan> spans;  // the last game step's sections
  double step_ms = 0.0;                 // the last game step's total time
  // Written by the play flow, read by the shell.
  bool quit_requested = false;
  bool restart_into_update = false;
  RunState run_state = RunState::Free;  // by the flow's mode, at the end of each of its frames
  bool menu_open = false;               // the flow's page stack holds a page
  bool pause_menu = false;              // in play, the pause page is in the stack
  std::optional<StagedView> staged;     // a view staged on a knight, none for the player's own
  CaptureRequest capture_request = CaptureRequest::Nothing;
  RumbleRequest rumble;
  // The text-input wishes of the menus' and the in-game interface tree, written by the trees once they exist.
  ov_platform::input::text::TextInputRequest menu_text;
  ov_platform::input::text::TextInputRequest play_text;
  // The front-end menus with the account client; none until the start-up makes them (tests may go without).
  std::shared_ptr<play::menus::Menus> menus;
  // The clipboard the menus copy a game's join link to; its worker starts with the first copy.
  ov_platform::clipboard::Clipboard clipboard;
  // Written by the shell.
  ov_platform::input::InputFrame input;
  bool input_gathered = false;  // `input` holds this frame's input (the window has an input record)
  FrameReport report;  // the last drawn frame's costs
  std::array<float, 2> logical_size{0.0f, 0.0f};
  bool focused = false;
  bool hidden = false;
};

}  // namespace ov_app
