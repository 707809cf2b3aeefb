// This file defines the window event loop as the handlers see it: the loop events (`LoopEvent`), the user
// events other threads post (`AppEvent`) through the proxy (`LoopProxy`), the active loop a handler acts on
// (`ActiveLoop`: end, wait, wait until, create a window) and the window (`ShellWindow`). `SdlEventLoop` is
// the real loop over SDL2; tests drive the handlers with fakes of the same interfaces.
//
//   auto loop = SdlEventLoop::create();   // once, on the main thread
//   App app; start_app(app, loop->proxy(), "assets");
//   loop->run(handler);                   // Resumed first, then events until the handler ends the loop
//
// On SDL the loop's wait is `SDL_WaitEvent`, its wait until `SDL_WaitEventTimeout`; a redraw request is a
// flag that becomes a `RedrawRequested` window event once the queued events are handled; SIGINT and SIGTERM
// arrive as SDL's quit, which is a close request.
#pragma once

#include "ov_app/shell/renderer.hpp"
#include "ov_devices/input/display.hpp"
#include "ov_render/face/renderer.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

union SDL_Event;
struct SDL_Window;

namespace ov_app {

// The low-latency pacer's wake for the frame it was asked to pace.
struct PacerWake {
  std::uint64_t generation = 0;
};
// A plain request for the next frame (the renderer's waker).
struct Redraw {};
// The outcome of a renderer build.
struct RendererBuilt {
  std::expected<std::unique_ptr<ShellRenderer>, std::string> outcome;
};
using AppEvent = std::variant<PacerWake, Redraw, RendererBuilt>;

// Posts user events to the loop from any thread. A post to a loop that has ended is dropped, with any
// renderer it carries.
class LoopProxy {
 public:
  virtual ~LoopProxy() = default;
  virtual void post(AppEvent event) = 0;
};

// The game window.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  // Inner size in physical pixels; a side is 0 while minimised.
  virtual std::pair<std::uint32_t, std::uint32_t> inner_size() const = 0;
  // Physical pixels per logical pixel.
  virtual double scale_factor() const = 0;
  // Asks the loop for a `RedrawRequested` event.
  virtual void request_redraw() = 0;
  // Sets the title, UTF-8.
  virtual void set_title(std::string_view title) = 0;
  // The refresh rate of the window's monitor in Hz, or none when it cannot be asked.
  virtual std::optional<float> refresh_rate() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual void set_mode(ov_platform::input::display::WindowMode mode) = 0;
  // The window as renderer construction reads it.
  virtual const ov_render::RendererWindow& renderer_window() const = 0;
  // The SDL window behind it, for the input record; none in tests.
  virtual SDL_Window* sdl() const { return nullptr; }
};

// Builds a renderer for the window and posts the outcome through the proxy (the real one blocks until
// done); tests record the attempts and post fakes.
using RendererBuilder = std::function<void(ShellWindow& window, std::uint32_t width, std::uint32_t height,
                                           std::uint64_t attempt, LoopProxy& proxy)>;

// The real builder: `create_renderer_blocking` over the window.
RendererBuilder gpu_renderer_builder();

// What kind of input a window event carries; keyboard, text, pointer, wheel, buttons and touch may force a
// redraw under a background cap.
enum class InputKind : std::uint8_t { NotInput, Key, Text, CursorMoved, Wheel, Button, Touch };

struct WindowEvent {
  enum class Kind : std::uint8_t {
    Resized,             // `width` x `height`, physical pixels
    Moved,
    ScaleFactorChanged,
    CloseRequested,
    Focused,             // `flag`: gained
    Occluded,            // `flag`: hidden or minimised
    RedrawRequested,
    Input,               // `input` says which
    Other,
  };
  Kind kind = Kind::Other;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool flag = false;
  InputKind input = InputKind::NotInput;
  // The SDL event behind it, which the input record reads; none for a synthesised event.
  const SDL_Event* sdl = nullptr;
};

// Why the loop woke: only the end of a timed wait counts for the handlers.
enum class StartCause : std::uint8_t { ResumeTimeReached, Other };
struct NewEvents {
  StartCause cause = StartCause::Other;
};
// The loop is ready for windows; delivered first.
struct Resumed {};

using LoopEvent = std::variant<NewEvents, WindowEvent, AppEvent, Resumed>;

// The loop as a handler acts on it during an event.
class ActiveLoop {
 public:
  virtual ~ActiveLoop() = default;
  virtual void exit() = 0;
  // Wait for events.
  virtual void wait() = 0;
  // Wait for events, or until the instant, then deliver `NewEvents` with `ResumeTimeReached`.
  virtual void wait_until(std::chrono::steady_clock::time_point when) = 0;
  // A window titled `title` of the loop's default size; failure stops the program with "create window".
  virtual std::unique_ptr<ShellWindow> create_window(std::string_view title) = 0;
};

class LoopHandler {
 public:
  virtual ~LoopHandler() = default;
  virtual void on_event(LoopEvent& event, ActiveLoop& loop) = 0;
};

// The loop over SDL2.
class SdlEventLoop {
 public:
  // Starts SDL's video and events. Once per process and only on the main thread: anything else stops the
  // program with "event loop". A failure of SDL itself (no display) is SDL's text.
  static std::expected<std::unique_ptr<SdlEventLoop>, std::string> create();
  ~SdlEventLoop();
  SdlEventLoop(const SdlEventLoop&) = delete;
  SdlEventLoop& operator=(const SdlEventLoop&) = delete;

  std::shared_ptr<LoopProxy> proxy() const;
  // Delivers `Resumed`, then every event until the handler ends the loop; afterwards the proxy drops every
  // post and the events still queued are freed.
  void run(LoopHandler& handler);

  struct Shared;

 private:
  explicit SdlEventLoop(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

// Classifies an SDL event as the loop delivers it; `Other` for events no handler reads (the input record
// still sees them).
WindowEvent classify(const SDL_Event& event);

}  // namespace ov_app
