#include "ov_app/shell/draw_frame.hpp"

#include "ov_app/game/graphics_sync.hpp"
#include "ov_app/game/sync_frame.hpp"
#include "ov_app/ui/pictures.hpp"
#include "ov_base/log.hpp"
#include "ov_platform/logging.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_update/layout.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/settle.hpp"

#include <chrono>

namespace ov_app {
namespace {

using ov_base::LogLevel;


void rebuild(App& app) {
  if (!app.window) return;
  app.build_renderer(*app.window, app.width, app.height, app.adapter_attempt, *app.proxy);
}

// A lost device: true when it was handled (the renderer is gone).
bool handle_lost_device(App& app) {
  if (!app.renderer->frame_completed()) return false;  // an adapter that never finished a frame ends as stalled
  const std::optional<std::string> report = app.renderer->lost_report();
  if (!report) return false;
  ov_base::log(LogLevel::Error, kLogTarget, "the device was lost while drawing: {}", *report);
  game::note_device_lost(app.game.graphics);
  app.renderer.reset();
  if (!app.device_lost_once) {
    app.device_lost_once = true;
    rebuild(app);
    return true;
  }
  const std::uint64_t next = app.adapter_attempt + 1;
  if (next >= 2) {
    no_renderer(app, kNoAdapterAfterLoss);
    return true;
  }
  app.adapter_attempt = next;
  rebuild(app);
  return true;
}

void handle_stall(App& app) {
  if (app.adapter_attempt + 1 >= 2) {
    ov_base::log(LogLevel::Error, kLogTarget, "{}", kNoAdapterGetsFrames);
    no_renderer(app, kNoAdapterGetsFrames);
    return;
  }
  ov_base::log(LogLevel::Warn, kLogTarget, "GPU adapter {} got no frames done: asking for the next",
               app.renderer->adapter_name());
  app.adapter_attempt = 1;
  app.renderer.reset();
  rebuild(app);
}

void mark_started(App& app) {
  // The start is good once both interface pictures are held (decoded counts) or given up; a run without
  // them (no play world) starts at its first good frame.
  if (app.start_logged) return;
  if (const auto& pictures = app.game.ui_pictures;
      pictures && !(ui::pictures::settled(pictures->atlas) && ui::pictures::settled(pictures->items))) {
    return;
  }
  app.start_logged = true;
  ov_platform::log_with_uptime("ov started");
  if (!app.install_root) return;
  if (auto removed = ov_update::remove_marker(*app.install_root, "starting"); !removed) {
    ov_base::log(LogLevel::Warn, kLogTarget, "starting mark: {}", removed.error().text);
  }
}

void add_statistics(App& app, double dt_s) {
  // The chunks the renderer draws, and the world work this frame still waits for (the game step counted it
  // afresh; a shell without a play world waits for none).
  const ov_world::settle::Pending* pending = app.game.play_world.get_resource<ov_world::settle::Pending>();
  const ClosedWindows texts = app.statistics.add_frame(app.game.report, dt_s, app.now(), app.renderer->chunk_count(),
                                                       pending != nullptr ? pending->get() : 0);
  if (texts.one_second && app.window) app.window->set_title(window_title(*texts.one_second));
  if (texts.five_seconds) {
    // The preset, upscaler and frame generation of the graphics settings in force, the sizes the renderer's.
    GraphicsSummary graphics = graphics_summary(app.game.graphics);
    if (const ov_render::Renderer* gpu = app.renderer->gpu()) {
      graphics.render_size = ov_render::render_size(*gpu);
      graphics.output_size = ov_render::display_size(*gpu);
    }
    log_five_second_line(*texts.five_seconds, graphics);
  }
}

}  // namespace

void draw_game_frame(GameState& game, ShellRenderer& renderer) {
  const auto start = std::chrono::steady_clock::now();
  FrameReport& report = game.report;
  // The frame sync's ten spans lead the list, the renderer's own follow.
  report.frame_spans.clear();
  ov_render::Renderer* gpu = renderer.gpu();
  if (gpu != nullptr && game.play_world.contains_resource<ov_world::origin::RenderOrigin>()) {
    game::SpanList spans;
    spans.spans.reserve(32);
    spans.mark = std::chrono::steady_clock::now();
    game::sync_frame(game, *gpu, spans);
    for (const game::FrameSpan& span : spans.spans) report.frame_spans.push_back({std::string(span.name), span.ms});
  } else {
    // A renderer without the GPU behind it (the shell's tests) or a shell without a play world.
    game::sync_graphics(game);
    renderer.world_frame();
  }
  if (gpu != nullptr) {
    const ov_render::FrameStats& stats = ov_render::frame_stats(*gpu);
    report.frame_spans.insert(report.frame_spans.end(), stats.cpu_spans.begin(), stats.cpu_spans.end());
    report.gpu = stats.gpu;
    report.draws = stats.draws;
    report.triangles = stats.triangles;
    report.instances = stats.instances;
    report.counts = stats.counts;
  }
  report.frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ++report.stamp;
}

void draw_frame(App& app, double dt_s) {
  if (!app.renderer) return;
  if (handle_lost_device(app)) return;
  bool stalled = app.renderer->frames_stalled();
  app.renderer->latency_marker(ov_vendor::latency::pacer::LatencyMarker::RenderSubmitStart);
  if (!stalled) {
    if (app.renderer->frame_completed()) {
      draw_game_frame(app.game, *app.renderer);
    } else {
      app.renderer->clear_frame();
    }
    stalled = app.renderer->frames_stalled();
  }
  if (stalled) {
    handle_stall(app);
    return;
  }
  mark_started(app);
  add_statistics(app, dt_s);
}

}  // namespace ov_app
