// This file defines the application state of a normal run, `App`, and the handlers that the event loop calls
// while it lives: `on_event` (loop events, user events, the first resume that opens the window, starts the
// audio output over the mixer and builds the renderer), `on_window_event` (input, size, focus, visibility,
// close, and the redraw that is one frame) and `schedule_next_frame`. `start_app` builds the state before the
// loop; the game's part of it, `GameState`, is in game/game_state.hpp.
//
// Services the handlers reach (the window's loop, the renderer builder, the audio output, the clock, the
// message box) come in through `App`'s fields, so that tests run the handlers over fakes.
#pragma once

#include "ov_app/frame/pacing.hpp"
#include "ov_app/frame/stats.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/shell/event_loop.hpp"
#include "ov_app/shell/renderer.hpp"
#include "ov_app/update/native.hpp"
#include "ov_devices/audio.hpp"
#include "ov_devices/audio/devices.hpp"
#include "ov_devices/input.hpp"
#include "ov_devices/input/display.hpp"
#include "ov_platform/crash.hpp"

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

namespace ov_app {

// Starts the audio output thread on a device (none: the system default) over the render function: the
// handle once the device is open, or the open's error.
using AudioStarter = std::function<std::expected<ov_platform::audio::AudioOut, ov_platform::audio::AudioOutError>(
    std::optional<std::string> device, ov_platform::audio::RenderFn render)>;
// Starts a listing of the audio devices into the slot (unless one is under way).
using DeviceWatcher = std::function<void(ov_platform::audio::devices::ListingSlot& slot)>;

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
  FrameStatistics statistics;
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
