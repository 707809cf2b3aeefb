#include "ov_app/testing/fake_shell.hpp"

namespace ov_app::testing::fake_shell {

bool FakeRenderer::frames_stalled() const {
  // Interface frames do not count here, nor in the frame number below.
  return gpu_->stalled || (gpu_->stall_after_draw && gpu_->world_frames + gpu_->clear_frames > 0);
}

std::uint64_t FakeRenderer::frame_number() const {
  return static_cast<std::uint64_t>(gpu_->world_frames + gpu_->clear_frames);
}

void FakeRenderer::start_pacer(bool own, ov_vendor::latency::pacer::WakeCallback wake) {
  if (!gpu_->paces) return;
  gpu_->pacer_starts.push_back(own);
  gpu_->wake = std::move(wake);
  gpu_->pacer = true;
}

std::optional<std::string> FakeRenderer::take_pacer() {
  if (!gpu_->pacer) return std::nullopt;
  gpu_->pacer = false;
  ++gpu_->pacers_taken;
  // A pacer is marked as in just after its start was recorded, so the last start describes the one
  // being taken out.
  return std::string(gpu_->pacer_starts.back() ? "Ombrevel" : "NVIDIA Reflex");
}

void FakeRenderer::latency_marker(ov_vendor::latency::pacer::LatencyMarker marker) {
  // Frame 0 means that no latency frame has begun, and its markers are dropped.
  if (gpu_->pacer && gpu_->latency_frame != 0) gpu_->markers.emplace_back(gpu_->latency_frame, marker);
}

std::optional<std::uint64_t> FakeRenderer::request_low_latency_wake() {
  if (!gpu_->pacer) return std::nullopt;
  gpu_->frames_done.push_back(gpu_->latency_frame);
  // Ending frame 7 records 7 and names 8 as the next.
  return gpu_->latency_frame + 1;
}

void FakeRenderer::resize(std::uint32_t width, std::uint32_t height) {
  // A zero side leaves the last size standing.
  if (width == 0 || height == 0) return;
  gpu_->width = width;
  gpu_->height = height;
}

// Kept out of line: inlined into the renderer build's post, GCC 12 at -O3 follows the queued event's move
// through every alternative and reports the renderer alternative's pointer and the wake's number as read
// uninitialised.
[[gnu::noinline]] void FakeProxy::post(AppEvent event) { queue.push_back(std::move(event)); }

std::unique_ptr<ShellWindow> FakeLoop::create_window(std::string_view) {
  ++windows;
  auto made = std::make_unique<FakeWindow>(1280, 720, redraws);
  // The caller owns the window; this plain pointer is valid only as long as the caller keeps it.
  window = made.get();
  return made;
}

FakeShell::FakeShell() : FakeShell([](App&) {}) {}

FakeShell::FakeShell(const std::function<void(App&)>& prepare) {
  app.now = [this] { return clock; };
  app.error_box = [this](std::string_view text) { boxes.emplace_back(text); };
  app.make_input = false;
  app.build_renderer = [this](ShellWindow&, std::uint32_t, std::uint32_t, std::uint64_t attempt, LoopProxy& to) {
    // Noted before the failure check, so failed builds count as attempts but add no entry to
    // `gpus`: if the first build fails and the second succeeds, `gpu(0)` belongs to the second.
    attempts.push_back(attempt);
    if (fail_build) {
      to.post(RendererBuilt{std::unexpected(*fail_build)});
      return;
    }
    gpus.push_back(std::make_shared<FakeGpu>());
    to.post(RendererBuilt{std::unique_ptr<ShellRenderer>(std::make_unique<FakeRenderer>(gpus.back()))});
  };
  reset_shell_fields(app, proxy);
  // Runs after the hooks and the field reset, so what it changes is what the first resume sees.
  prepare(app);
  send(Resumed{});
}

FakeShell::~FakeShell() = default;

void FakeShell::send(LoopEvent event) { on_event(app, event, loop); }

void FakeShell::deliver() {
  while (!proxy->queue.empty()) {
    // The event leaves the queue before it is handled, because the handler may post more; those
    // are delivered in this same call.
    AppEvent event = std::move(proxy->queue.front());
    proxy->queue.pop_front();
    send(std::move(event));
  }
}

void FakeShell::redraw(double advance_ms) {
  clock += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::milli>(advance_ms));
  send(WindowEvent{.kind = WindowEvent::Kind::RedrawRequested});
}

}  // namespace ov_app::testing::fake_shell
