// This file defines the application state of a normal run, `App`, with the game's part `GameState`, and the
// handlers that the event loop calls while it lives: `on_event` (loop events, user events, the first resume
// that opens the window, starts the audio output over the mixer and builds the renderer), `on_window_event`
// (input, size, focus, visibility, close, and the redraw that is one frame) and `schedule_next_frame`.
// `start_app` builds the state before the loop.
//
// Services the handlers reach (the window's loop, the renderer builder, the audio output, the clock, the
// message box) come in through `App`'s fields, so that tests run the handlers over fakes.
#pragma once

#include "ov_app/shell/event_loop.hpp"
#include "ov_app/frame/stats.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/game/loading.hpp"
#include "ov_app/game/sync_state.hpp"
#include "ov_app/frame/graphics.hpp"
#include "ov_app/online/join.hpp"
#include "ov_app/frame/pacing.hpp"
#include "ov_app/play/controls.hpp"
#include "ov_app/play/flow_crash.hpp"
#include "ov_app/play/flow_menu.hpp"
#include "ov_app/play/flow_screens.hpp"
#include "ov_app/play/saves_profile.hpp"
#include "ov_app/play/state.hpp"
#include "ov_app/game/settings_files.hpp"
#include "ov_app/shell/renderer.hpp"
#include "ov_app/sound_files/sound_state.hpp"
#include "ov_app/ui/picture_state.hpp"
#include "ov_app/update/native.hpp"
#include "ov_ecs/schedule.hpp"
#include "ov_ecs/world.hpp"
#include "ov_platform/audio.hpp"
#include "ov_platform/audio/devices.hpp"
#include "ov_platform/clipboard.hpp"
#include "ov_platform/crash.hpp"
#include "ov_platform/input.hpp"
#include "ov_platform/input/display.hpp"
#include "ov_platform/input/text.hpp"
#include "ov_platform/keychain.hpp"
#include "ov_platform/net/web.hpp"
#include "ov_platform/pending.hpp"
#include "ov_platform/storage/native.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/view.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// Starts the audio output thread on a device (none: the system default) over the render function: the
// handle once the device is open, or the open's error.
using AudioStarter = std::function<std::expected<ov_platform::audio::AudioOut, ov_platform::audio::AudioOutError>(
    std::optional<std::string> device, ov_platform::audio::RenderFn render)>;
// Starts a listing of the audio devices into the slot (unless one is under way).
using DeviceWatcher = std::function<void(ov_platform::audio::devices::ListingSlot& slot)>;

// The cursor-capture request of the game's step.
enum class CaptureRequest : std::uint8_t { Release = 0, Capture = 1, Nothing = 2 };

// A rumble the game asked for this frame.
struct RumbleRequest {
  bool asked = false;
  float seconds = 0.0f;
  float strong = 0.0f;
  float weak = 0.0f;
};

// The game's part of the application state, handed to the game step every frame.
struct GameState {
  ov_ecs::World play_world;  // empty until the play world is constructed (play_world.hpp)
  ov_ecs::Schedule play_schedule{"play"};  // run once a frame by the game step
  ov_ecs::Entity camera = ov_ecs::Entity::placeholder();  // the one entity with the stream focus
  GraphicsSettings graphics;
  std::optional<UiPictures> ui_pictures;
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
  frame_stats::FrameReport report;  // the last drawn frame's costs
  std::array<float, 2> logical_size{0.0f, 0.0f};
  bool focused = false;
  bool hidden = false;
};

// The application state of a normal run. Dropping it frees the renderer first, then the input record, then
// the window both borrow.
struct App {
  App() = default;
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  std::unique_ptr<ShellRenderer> renderer;
  GameState game;
  std::unique_ptr<ov_platform::input::Input> input;
  std::optional<std::filesystem::path> install_root;
  std::optional<update::native::StartRequest> update;  // layout mode only

  std::chrono::steady_clock::time_point reference;
  std::optional<std::chrono::steady_clock::time_point> previous_frame;
  FramePacing pacing;
  double menu_cap = 0.0;  // frames per second while the front-end menus are up (kMenuCapVariable); 0 none
  std::shared_ptr<LoopProxy> proxy;
  frame_stats::FrameStatistics statistics;
  std::optional<std::string> no_renderer_reason;
  // The low-latency wake: the generation the loop waits for and the fallback deadline (none: no wake due).
  std::uint64_t awaited_generation = 0;
  std::optional<std::chrono::steady_clock::time_point> wake_deadline;

  std::unique_ptr<ShellWindow> window;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t adapter_attempt = 0;  // 0 the first adapter, 1 the next
  double last_forced_redraw = kNeverForced;
  std::uint32_t refresh_budget = 600;
  std::optional<float> refresh_rate;  // known when above 1 Hz

  bool device_lost_once = false;
  bool exit_with_failure = false;
  bool was_fullscreen = false;
  bool occluded = false;
  bool start_logged = false;
  ov_platform::input::display::WindowMode applied_window_mode = ov_platform::input::display::WindowMode::Windowed;
  std::uint8_t applied_vsync = 2;  // 0 off, 1 on, 2 not applied yet
  bool resumed = false;  // the first resume (the audio output's one start) has run

  // Services.
  RendererBuilder build_renderer = gpu_renderer_builder();
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::string_view)> error_box;  // the platform's box unless a test swaps it
  // SDL's audio output and device listing, unless a test scripts the audio library.
  AudioStarter start_audio = [](std::optional<std::string> device, ov_platform::audio::RenderFn render) {
    return ov_platform::audio::AudioOut::start(std::move(device), std::move(render));
  };
  DeviceWatcher watch_devices = [](ov_platform::audio::devices::ListingSlot& slot) {
    ov_platform::audio::devices::watch(slot);
  };
  // Whether input records are made for the window (tests of fakes have no SDL window).
  bool make_input = true;

  // Milliseconds since the reference instant.
  double ms_since_reference() const;
};

// Builds the application state: the (empty) play world, the storage service with the reads of the five
// settings files, the account state's started parts, and the pacing fields. Nothing waits for a file.
void start_app(App& app, std::shared_ptr<LoopProxy> proxy, std::string_view asset_root);

// The state before the first resume, without services: what `start_app` sets besides them. For tests.
void reset_shell_fields(App& app, std::shared_ptr<LoopProxy> proxy);

// The loop's handler over an application state.
void on_event(App& app, LoopEvent& event, ActiveLoop& loop);
void on_window_event(App& app, const WindowEvent& event, ActiveLoop& loop);
void schedule_next_frame(App& app, ActiveLoop& loop);

// Asks the window for its monitor's refresh rate; known when the query succeeds above 1 Hz.
void query_refresh_rate(App& app);

// Enters the no-renderer state: logs "no renderer, the game ends: {reason}", drops the renderer and keeps
// the reason for the end of the frame.
void no_renderer(App& app, std::string_view reason);

// The message box text for a renderer that cannot be built or kept.
std::string cannot_draw_text(std::string_view reason);

class AppHandler final : public LoopHandler {
 public:
  explicit AppHandler(App& app) : app_(app) {}
  void on_event(LoopEvent& event, ActiveLoop& loop) override { ov_app::on_event(app_, event, loop); }

 private:
  App& app_;
};

}  // namespace ov_app
