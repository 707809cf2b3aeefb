// The game window's events and the frame: input first reaches the input record, then size, focus,
// visibility and close are handled; a redraw is one frame (interval, pacing, input, game step, window and
// present modes, the frame drawn with its renderer upkeep, the next frame's scheduling).
#include "ov_app/shell/app.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/shell/draw_frame.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

namespace ov_app {
namespace {

using ov_platform::input::display::WindowMode;

double current_cap(const App& app) {
  return frame_cap(background_cap(app.game.hidden, app.game.run_state, app.game.menu_open, app.game.focused),
                   app.menu_cap, app.game.play.mode == play::AppMode::Menu);
}

// How long the loop waits for the pacer's wake before its own pacing takes over.
constexpr auto kPacerWakeLimit = std::chrono::seconds(2);

// No frame generation runs on this platform: one displayed frame per rendered frame.
constexpr double kFramegenFactor = 1.0;

double current_user_limit(const App& app) {
  return user_limit_per_frame(app.game.settings.fps_limit, kFramegenFactor);
}

void apply_hidden_rule(App& app) {
  const bool hidden = app.occluded || app.width == 0 || app.height == 0;
  if (hidden == app.game.hidden) return;
  app.game.hidden = hidden;
  // The host hears nothing of it: the game step's pause wish (codec tag 5) carries the wish and the pause
  // menu's flag, and the message has no room for a hidden window.
  if (!hidden) {
    app.pacing.next_deadline = -1.0;
    if (app.window) app.window->request_redraw();
  }
}

// Ends the frame early or at its end: a waiting no-renderer reason ends the loop with the message box, a
// quit request ends it plainly, else the next frame is scheduled. A drawn frame (`paced`) goes to the
// renderer's low-latency pacer, whose wake then starts the next one; 2 s without it and the loop's wait ends
// (`on_event` then takes the pacer out).
void end_of_frame(App& app, ActiveLoop& loop, bool paced) {
  if (app.no_renderer_reason) {
    const std::string reason = std::move(*app.no_renderer_reason);
    app.no_renderer_reason.reset();
    app.exit_with_failure = true;
    app.error_box(cannot_draw_text(reason));
    loop.exit();
    return;
  }
  if (app.game.quit_requested) {
    loop.exit();
    return;
  }
  if (paced && app.renderer) {
    if (const std::optional<std::uint64_t> next = app.renderer->request_low_latency_wake()) {
      app.awaited_generation = *next;
      app.wake_deadline = app.now() + kPacerWakeLimit;
      loop.wait_until(*app.wake_deadline);
      return;
    }
  }
  schedule_next_frame(app, loop);
}

void apply_window_mode(App& app) {
  if (!app.window) return;
  const bool fullscreen = app.window->is_fullscreen();
  const WindowMode chosen = app.game.settings.window_mode;
  if (app.was_fullscreen && !fullscreen && app.applied_window_mode == chosen && chosen != WindowMode::Windowed) {
    // The user left fullscreen (a desktop key): the setting follows. Saving it waits for the play settings
    // file.
    app.applied_window_mode = WindowMode::Windowed;
    app.game.settings.window_mode = WindowMode::Windowed;
  } else if (chosen != app.applied_window_mode) {
    app.window->set_mode(chosen);
    app.applied_window_mode = chosen;
  }
  app.was_fullscreen = app.window->is_fullscreen();
}

void redraw(App& app, ActiveLoop& loop) {
  if (app.refresh_budget > 0 && !app.refresh_rate) {
    --app.refresh_budget;
    query_refresh_rate(app);
  }
  const double now = app.ms_since_reference();
  smooth_interval(app.pacing, now);
  if (limit_frame(app.pacing, now) == LimitStep::Skip) {
    end_of_frame(app, loop, false);
    return;
  }
  using ov_vendor::latency::pacer::LatencyMarker;
  if (app.renderer) {
    app.renderer->begin_latency_frame();
    app.renderer->latency_marker(LatencyMarker::SimulationStart);
  }

  const auto instant = app.now();
  const double dt = app.previous_frame ? std::chrono::duration<double>(instant - *app.previous_frame).count() : 0.0;
  app.previous_frame = instant;

  if (app.input) app.game.input = app.input->frame();
  if (app.renderer) app.renderer->latency_marker(LatencyMarker::InputSample);
  if (app.window) {
    const double scale = app.window->scale_factor();
    app.game.logical_size = {static_cast<float>(app.width / scale), static_cast<float>(app.height / scale)};
  }
  // The game step, once a game world exists (a shell without one, as in some tests, skips it).
  if (app.game.play_world.contains_resource<play::sim_host::SimHost>()) {
    app.game.input_gathered = app.input != nullptr;
    game::update(app.game, std::min(dt, 0.1));
  }
  if (app.renderer) app.renderer->latency_marker(LatencyMarker::SimulationEnd);

  if (app.game.capture_request != CaptureRequest::Nothing) {
    if (app.input) app.input->apply_grab_request(app.game.capture_request == CaptureRequest::Capture);
    app.game.capture_request = CaptureRequest::Nothing;
  }
  if (app.game.rumble.asked) {
    if (app.input && app.game.settings.rumble &&
        app.game.input.last_device == ov_platform::input::InputDevice::Gamepad) {
      app.input->rumble({app.game.rumble.seconds, app.game.rumble.strong, app.game.rumble.weak});
    }
    app.game.rumble.asked = false;
  }
  if (app.input) {
    ov_platform::input::text::sync_text_input(app.game.menu_text, app.input->text_input());
    ov_platform::input::text::sync_text_input(app.game.play_text, app.input->text_input());
  }

  set_effective_limit(app.pacing, effective_limit(current_user_limit(app), current_cap(app)));
  apply_window_mode(app);
  if (app.renderer) {
    const std::uint8_t vsync = app.game.settings.vsync ? 1 : 0;
    if (vsync != app.applied_vsync) {
      app.renderer->apply_vsync(app.game.settings.vsync);
      app.applied_vsync = vsync;
    }
  }
  draw_frame(app, dt);
  end_of_frame(app, loop, true);
}

void input_event(App& app, const WindowEvent& event) {
  double& last = app.last_forced_redraw;
  if (!force_redraw(current_cap(app), current_user_limit(app), event.input == InputKind::CursorMoved,
                    app.ms_since_reference(), last)) {
    return;
  }
  app.pacing.next_deadline = -1.0;
  if (!app.wake_deadline && app.window) app.window->request_redraw();
}

}  // namespace

void on_window_event(App& app, const WindowEvent& event, ActiveLoop& loop) {
  if (app.input && event.sdl != nullptr) app.input->handle_event(*event.sdl);
  switch (event.kind) {
    case WindowEvent::Kind::Resized:
      app.width = event.width;
      app.height = event.height;
      apply_hidden_rule(app);
      if (app.renderer) app.renderer->resize(event.width, event.height);
      query_refresh_rate(app);
      return;
    case WindowEvent::Kind::Moved:
    case WindowEvent::Kind::ScaleFactorChanged:
      query_refresh_rate(app);
      return;
    case WindowEvent::Kind::CloseRequested:
      loop.exit();
      return;
    case WindowEvent::Kind::Focused:
      app.game.focused = event.flag;
      if (event.flag) {
        query_refresh_rate(app);
        app.pacing.next_deadline = -1.0;
      }
      return;
    case WindowEvent::Kind::Occluded:
      app.occluded = event.flag;
      apply_hidden_rule(app);
      return;
    case WindowEvent::Kind::RedrawRequested:
      redraw(app, loop);
      return;
    case WindowEvent::Kind::Input:
      if (event.input != InputKind::NotInput) input_event(app, event);
      return;
    case WindowEvent::Kind::Other:
      return;
  }
}

void schedule_next_frame(App& app, ActiveLoop& loop) {
  if (const std::optional<double> wait = wait_before_next_frame(app.pacing, app.ms_since_reference())) {
    loop.wait_until(app.now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double, std::milli>(*wait)));
    return;
  }
  if (app.window) app.window->request_redraw();
}

}  // namespace ov_app
