// The shell's cost around a frame, on the installed Vulkan driver (lavapipe here): one redraw as the window handler runs it (interval, pacing,
// the frame step with its report, renderer upkeep with both stall checks, statistics, the next frame's
// scheduling) beside `ov_render::frame` alone on the same kind of renderer; target at most 1.1 times.
// The surface is an offscreen texture standing in for the window's (320 x 240), so presenting costs nothing
// and both wait for the GPU every second frame, as two frames in flight would. The machine is shared:
// compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_app/shell/app.hpp"
#include "ov_app/testing/fake_shell.hpp"
#include "ov_render/frame/details/frame.hpp"

#include "common/offscreen_surface.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace ov_render;

using ov_bench::OffscreenSurface;
using Window = ov_bench::OffscreenWindow;
using ov_bench::keep_two_in_flight;

std::unique_ptr<Renderer> make_renderer() {
  // The system's Vulkan loader, as the game's own: Mesa's software driver is the one installed here.
  Construction construction;
  construction.surface = [](const ov_gpu::Instance&,
                            const NativeWindow&) -> std::expected<std::unique_ptr<OutputSurface>, std::string> {
    return std::make_unique<OffscreenSurface>();
  };
  auto made = renderer_new(Window(), 320, 240, 0, construction);
  if (!made) std::abort();
  return std::move(*made);
}

void BM_RendererFrame(benchmark::State& state) {
  auto renderer = make_renderer();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    frame(*renderer, FrameInput{});
    keep_two_in_flight(*renderer, frames);
  }
  renderer->device.poll(ov_gpu::PollType::Wait);
}
BENCHMARK(BM_RendererFrame);

void BM_ShellRedraw(benchmark::State& state) {
  ov_app::App app;
  ov_app::testing::fake_shell::FakeLoop loop;
  ov_app::reset_shell_fields(app, std::make_shared<ov_app::testing::fake_shell::FakeProxy>());
  app.error_box = [](std::string_view) {};
  app.window = loop.create_window("Ombrevel");
  app.width = 320;
  app.height = 240;
  app.renderer = std::make_unique<ov_app::GpuRenderer>(make_renderer());
  Renderer& renderer = *app.renderer->gpu();
  // The first frames only clear, until one has finished on the GPU.
  for (int i = 0; i < 4; ++i) ov_app::on_window_event(app, {.kind = ov_app::WindowEvent::Kind::RedrawRequested}, loop);
  renderer.device.poll(ov_gpu::PollType::Wait);
  std::uint64_t frames = 0;
  for (auto _ : state) {
    ov_app::on_window_event(app, {.kind = ov_app::WindowEvent::Kind::RedrawRequested}, loop);
    keep_two_in_flight(renderer, frames);
  }
  if (app.renderer == nullptr) {
    state.SkipWithError("the renderer was lost");
    return;
  }
  renderer.device.poll(ov_gpu::PollType::Wait);
}
BENCHMARK(BM_ShellRedraw);

}  // namespace
