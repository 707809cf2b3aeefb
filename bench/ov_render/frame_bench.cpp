// Costs of the renderer's frame and of shader composition, each beside the smallest work of its kind in
// one run, on lavapipe:
// - a world-less `ov_render::frame` beside a frame that only clears (encoder, one clearing pass, submit,
//   frame-done tracking, present), target at most 1.2 times;
// - `compose_shader` of a scene shader beside one reserved append of the same bytes, at most 1.1 times;
// - `renderer_new`, for the note.
// The surface is an offscreen texture standing in for the window's (320 x 240), so presenting costs nothing
// here and both frames wait for the GPU every second frame, as two frames in flight would. The machine is
// shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/shader_snippets.hpp"
#include "ov_render/core/vendor_services.hpp"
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

Construction on_lavapipe() {
  Construction out;
  out.instance = [] {
    static vendor::StandInVendor vendor;
    return device::create_instance(vendor,
                                   [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
  };
  out.surface = [](const ov_gpu::Instance&,
                   const NativeWindow&) -> std::expected<std::unique_ptr<OutputSurface>, std::string> {
    return std::make_unique<OffscreenSurface>();
  };
  return out;
}

std::unique_ptr<Renderer> make_renderer() {
  auto made = renderer_new(Window(), 320, 240, 0, on_lavapipe());
  if (!made) std::abort();
  return std::move(*made);
}

void BM_WorldlessFrame(benchmark::State& state) {
  auto renderer = make_renderer();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    frame(*renderer, FrameInput{});
    keep_two_in_flight(*renderer, frames);
  }
  renderer->device.poll(ov_gpu::PollType::Wait);
}
BENCHMARK(BM_WorldlessFrame);

// The same without GPU timing: the timer's share of the frame.
void BM_WorldlessFrameUntimed(benchmark::State& state) {
  auto renderer = make_renderer();
  renderer->timer.reset();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    frame(*renderer, FrameInput{});
    keep_two_in_flight(*renderer, frames);
  }
  renderer->device.poll(ov_gpu::PollType::Wait);
}
BENCHMARK(BM_WorldlessFrameUntimed);

// The frame that only clears, as loading screens record it.
void BM_ClearOnlyFrame(benchmark::State& state) {
  auto renderer = make_renderer();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    clear_frame(*renderer);
    keep_two_in_flight(*renderer, frames);
  }
  renderer->device.poll(ov_gpu::PollType::Wait);
}
BENCHMARK(BM_ClearOnlyFrame);

// A scene shader's own text: the size of a pass body is what composition copies besides the prelude.
const std::string& body() {
  static const std::string text(6000, 'x');
  return text;
}

void BM_ComposeShader(benchmark::State& state) {
  for (auto _ : state) {
    std::string composed = compose_shader({pcg_hash_snippet(), ft_hash_snippet(), std::string_view(body())});
    benchmark::DoNotOptimize(composed.data());
  }
}
BENCHMARK(BM_ComposeShader);

void BM_OneReservedAppend(benchmark::State& state) {
  const std::string whole = compose_shader({pcg_hash_snippet(), ft_hash_snippet(), std::string_view(body())});
  for (auto _ : state) {
    std::string copy;
    copy.reserve(whole.size());
    copy.append(whole);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_OneReservedAppend);

void BM_RendererNew(benchmark::State& state) {
  for (auto _ : state) {
    auto renderer = make_renderer();
    benchmark::DoNotOptimize(renderer.get());
  }
}
BENCHMARK(BM_RendererNew)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
