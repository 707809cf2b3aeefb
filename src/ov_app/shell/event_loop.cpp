/*
 * Runs the shell's handler over SDL2 on the main thread, turning SDL events into loop events and
 * mixing in those that other threads post. A post queues its event under a mutex and pushes an SDL
 * user event, which wakes the main thread to empty the queue into the handler. The handler answers
 * through the active loop, whose exit flag and deadline steer the next pass. Proxies share the
 * queue's ownership and may outlive the loop; windows have to go first, because the loop's
 * destructor shuts SDL down.
 */
#include "ov_app/shell/event_loop.hpp"

#include "ov_base/fatal.hpp"
#include "ov_devices/audio/native.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>

namespace ov_app {

// What the loop shares with its proxies and windows.
struct SdlEventLoop::Shared {
  std::mutex mutex;
  std::deque<AppEvent> queue;  // guarded by mutex
  bool alive = true;           // guarded by mutex; false once the loop has ended
  Uint32 wake_type = 0;        // the SDL user event that says the queue holds something
  bool redraw = false;         // main thread only: a window asked for a redraw
};

namespace {

using Shared = SdlEventLoop::Shared;

// Set by the first create and never cleared, so a second call is fatal even when the first failed
// or its loop is gone.
std::atomic<bool> g_created{false};

class SdlProxy final : public LoopProxy {
 public:
  explicit SdlProxy(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void post(AppEvent event) override {
    {
      std::lock_guard lock(shared_->mutex);
      // Read under the lock that run holds to clear it: an event is either queued before run's
      // last swap or refused here, so none is stranded.
      if (!shared_->alive) return;  // the event, and a renderer in it, is freed on return
      shared_->queue.push_back(std::move(event));
    }
    // Wakes a wait at once; a full SDL queue still leaves the event queued for the next wake.
    SDL_Event wake{};
    // Pushed after the mutex is released, so the woken main thread can take it at once.
    wake.type = shared_->wake_type;
    SDL_PushEvent(&wake);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// The window's handles, read on its own thread, as renderer construction takes them.
class SdlRendererWindow final : public ov_render::RendererWindow {
 public:
  explicit SdlRendererWindow(SDL_Window* window) : window_(window) {}
  std::expected<ov_render::NativeWindow, std::string> native_handles() const override {
    SDL_SysWMinfo info;
    // SDL reads the caller's version from the struct to know its layout, so it must be filled in
    // before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) return std::unexpected(std::string("unavailable"));
    if (info.subsystem == SDL_SYSWM_X11) return ov_render::X11Window{info.info.x11.display, info.info.x11.window};
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
      return ov_render::WaylandWindow{info.info.wl.display, info.info.wl.surface};
    }
    return std::unexpected(std::string("unavailable"));
  }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    // Clamped before the cast, as a negative side would become a huge unsigned one (-1 gives
    // 4294967295).
    return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
  }

 private:
  SDL_Window* window_;
};

class SdlWindow final : public ShellWindow {
 public:
  SdlWindow(SDL_Window* window, std::shared_ptr<Shared> shared)
      : window_(window), handles_(window), shared_(std::move(shared)) {
    game_window_.window = window;
  }
  // The window owns the SDL window; handles_ and game_window_ only borrow the pointer.
  ~SdlWindow() override { SDL_DestroyWindow(window_); }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return handles_.inner_size(); }
  double scale_factor() const override {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const auto [pw, ph] = handles_.inner_size();
    // Pixel width over logical width: 2560 / 1280 gives 2.0. A zero on either side gives 1.0,
    // which avoids both a division by zero and a scale of zero.
    return w > 0 && pw > 0 ? static_cast<double>(pw) / w : 1.0;
  }
  // An unlocked flag, so main thread only. Requests made before run next looks merge into one
  // redraw.
  void request_redraw() override { shared_->redraw = true; }
  // SDL needs a closing zero, which a string_view does not promise, hence the copy.
  void set_title(std::string_view title) override { SDL_SetWindowTitle(window_, std::string(title).c_str()); }
  std::optional<float> refresh_rate() const override {
    const auto [ok, hz] = ov_platform::input::display::monitor_refresh_rate(window_);
    return ok ? std::optional<float>(hz) : std::nullopt;
  }
  bool is_fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
  void set_mode(ov_platform::input::display::WindowMode mode) override {
    ov_platform::input::display::set_window_mode(game_window_, mode);
  }
  const ov_render::RendererWindow& renderer_window() const override { return handles_; }
  SDL_Window* sdl() const override { return window_; }

 private:
  SDL_Window* window_;
  SdlRendererWindow handles_;
  std::shared_ptr<Shared> shared_;
  ov_platform::input::display::GameWindow game_window_;
};

// Records what the handler asks for; run acts on it between events. A deadline stays in force
// across events until wait or wait_until replaces it.
class SdlActiveLoop final : public ActiveLoop {
 public:
  explicit SdlActiveLoop(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void exit() override { exit_ = true; }
  void wait() override { until_.reset(); }
  void wait_until(std::chrono::steady_clock::time_point when) override { until_ = when; }
  std::unique_ptr<ShellWindow> create_window(std::string_view title) override {
    SDL_Window* window =
        SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                         SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) ov_base::fatal("create window");
    return std::make_unique<SdlWindow>(window, shared_);
  }

  bool exiting() const { return exit_; }
  const std::optional<std::chrono::steady_clock::time_point>& until() const { return until_; }

 private:
  std::shared_ptr<Shared> shared_;
  bool exit_ = false;
  std::optional<std::chrono::steady_clock::time_point> until_;  // none: wait for events
};

void deliver(LoopHandler& handler, SdlActiveLoop& loop, LoopEvent event) { handler.on_event(event, loop); }

void dispatch(const SDL_Event& event, Shared& shared, LoopHandler& handler, SdlActiveLoop& loop) {
  if (event.type == shared.wake_type) {
    std::deque<AppEvent> posted;
    {
      std::lock_guard lock(shared.mutex);
      // Swapping out the whole queue keeps the lock short and lets a handler post during delivery
      // without deadlock. Three posts push three wakes, but the first may deliver all three
      // events, and the later wakes then find the queue empty.
      posted.swap(shared.queue);
    }
    for (AppEvent& app_event : posted) {
      // Events left after an exit are freed undelivered with the local deque.
      if (loop.exiting()) break;
      deliver(handler, loop, std::move(app_event));
    }
    return;
  }
  // SDL reports a vanished audio device only as an event: it goes to the output stream open on it.
  if (event.type == SDL_AUDIODEVICEREMOVED) {
    ov_platform::audio::native::device_removed(event.adevice.which, event.adevice.iscapture != 0);
  }
  WindowEvent window_event = classify(event);
  // Borrowed for this delivery only: run reuses the same SDL_Event for the next one, so a handler
  // must not keep the pointer.
  window_event.sdl = &event;
  deliver(handler, loop, window_event);
}

}  // namespace

WindowEvent classify(const SDL_Event& event) {
  WindowEvent out;
  switch (event.type) {
    case SDL_QUIT:  // also SIGINT and SIGTERM
      out.kind = WindowEvent::Kind::CloseRequested;
      return out;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          out.kind = WindowEvent::Kind::Resized;
          int w = event.window.data1;
          int h = event.window.data2;
          // The event carries logical units, while Resized promises pixels: 1280 x 720 at scale 2
          // becomes 2560 x 1440. The event's own numbers remain only when the window can no longer
          // be found.
          if (SDL_Window* window = SDL_GetWindowFromID(event.window.windowID)) SDL_GetWindowSizeInPixels(window, &w, &h);
          out.width = static_cast<std::uint32_t>(std::max(w, 0));
          out.height = static_cast<std::uint32_t>(std::max(h, 0));
          return out;
        }
        case SDL_WINDOWEVENT_MOVED:
          out.kind = WindowEvent::Kind::Moved;
          return out;
        // The new display may have another scale. The event carries no value, so a handler has to
        // ask the window.
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          out.kind = WindowEvent::Kind::ScaleFactorChanged;
          return out;
        case SDL_WINDOWEVENT_CLOSE:
          out.kind = WindowEvent::Kind::CloseRequested;
          return out;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.kind = WindowEvent::Kind::Focused;
          out.flag = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          return out;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          out.kind = WindowEvent::Kind::Occluded;
          // Shown and restored share this case with the flag false, which ends the occlusion.
          out.flag = event.window.event == SDL_WINDOWEVENT_HIDDEN || event.window.event == SDL_WINDOWEVENT_MINIMIZED;
          return out;
        default:
          return out;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.kind = WindowEvent::Kind::Input;
      out.input = InputKind::Key;
      return out;
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      out.kind = WindowEvent::Kind::Input;
      out.input = InputKind::Text;
      return out;
    case SDL_MOUSEMOTION:
      out.kind = WindowEvent::Kind::Input;
      out.input = InputKind::CursorMoved;
      return out;
    case SDL_MOUSEWHEEL:
      out.kind = WindowEvent::Kind::Input;
      out.input = InputKind::Wheel;
      return out;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.kind = WindowEvent::Kind::Input;
      out.input = InputKind::Button;
      return out;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      out.kind = WindowEvent::Kind::Input;
      out.input = InputKind::Touch;
      return out;
    default:
      return out;
  }
}

std::expected<std::unique_ptr<SdlEventLoop>, std::string> SdlEventLoop::create() {
  // On Linux only the main thread's id equals the process id.
  if (::gettid() != ::getpid()) ov_base::fatal("event loop: not on the main thread");
  if (g_created.exchange(true)) ov_base::fatal("event loop");
  // The renderer draws on X11 and Wayland windows only: without either display there is no game window,
  // rather than one of SDL's other drivers. $SDL_VIDEODRIVER still chooses.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    // Copied before SDL_Quit, which may overwrite or clear SDL's error text.
    std::string reason = SDL_GetError();
    SDL_Quit();
    return std::unexpected(std::move(reason));
  }
  auto shared = std::make_shared<Shared>();
  shared->wake_type = SDL_RegisterEvents(1);
  if (shared->wake_type == static_cast<Uint32>(-1)) {
    SDL_Quit();
    return std::unexpected(std::string("no user event left"));
  }
  // The constructor is private, out of make_unique's reach. From here on the destructor is what
  // calls SDL_Quit.
  return std::unique_ptr<SdlEventLoop>(new SdlEventLoop(std::move(shared)));
}

SdlEventLoop::~SdlEventLoop() { SDL_Quit(); }

std::shared_ptr<LoopProxy> SdlEventLoop::proxy() const { return std::make_shared<SdlProxy>(shared_); }

// Each pass does one thing and starts over, so the exit flag is checked again after each delivery.
// The order sets the priority: pending SDL events, then a requested redraw, then the deadline, and
// sleep only when nothing is due.
void SdlEventLoop::run(LoopHandler& handler) {
  SdlActiveLoop loop(shared_);
  deliver(handler, loop, Resumed{});
  SDL_Event event;
  while (!loop.exiting()) {
    if (SDL_PollEvent(&event) != 0) {
      dispatch(event, *shared_, handler, loop);
      continue;
    }
    if (shared_->redraw) {
      // Cleared before delivery, so a handler that asks again while drawing gets another redraw.
      // The next pass polls first, which lets input in between continuous redraws.
      shared_->redraw = false;
      deliver(handler, loop, WindowEvent{.kind = WindowEvent::Kind::RedrawRequested});
      continue;
    }
    // A copy, because the handler may change the deadline during delivery and the check below
    // compares old with new.
    const std::optional<std::chrono::steady_clock::time_point> until = loop.until();
    if (!until) {
      if (SDL_WaitEvent(&event) != 0) dispatch(event, *shared_, handler, loop);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= *until) {
      deliver(handler, loop, NewEvents{StartCause::ResumeTimeReached});
      // A handler that keeps the same past instant would spin; it waits for events instead.
      if (loop.until() == until) loop.wait();
      continue;
    }
    const double ms = std::chrono::duration<double, std::milli>(*until - now).count();
    // Rounded up, since 0.3 ms cut to 0 would spin until the deadline. The cap of 1,000,000 ms,
    // under 17 minutes, keeps the cast within int; a longer wait just goes round again.
    const int timeout = static_cast<int>(std::min(std::ceil(ms), 1.0e6));
    // A timeout delivers nothing here; the next pass sees that the deadline has come.
    if (SDL_WaitEventTimeout(&event, timeout) != 0) dispatch(event, *shared_, handler, loop);
  }
  // Declared outside the locked block, so the events are destroyed after the mutex is released.
  std::deque<AppEvent> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->alive = false;
    dropped.swap(shared_->queue);
  }
  // `dropped` frees any renderer still queued here, on the main thread.
}

}  // namespace ov_app
