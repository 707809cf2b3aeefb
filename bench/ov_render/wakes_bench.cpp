// One frame of the wake simulation on the machine's adapter (lavapipe where there is no other), submitted
// and waited for: the forces of 16 splats, `steps` steps and the output textures, over a window of
// `window` metres that is all water 1 m deep.
//   BM_WakeFrame/128/4   the default window at the most steps a frame
//   BM_WakeFrame/32/1    the software adapter's window and step: the aim is a small share of a frame
// Each frame is also timed on the GPU with the renderer's timestamp queries (the "wakes" pass the frame graph
// records): the counter `gpu_ms` is the mean of the frames read back, `gpu_frames` how many were.
// The machine is shared: compare with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/passes/water/wakes.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace ov_render;

void BM_WakeFrame(benchmark::State& bench) {
  const auto window = static_cast<float>(bench.range(0));
  const auto steps = static_cast<std::uint32_t>(bench.range(1));
  auto made = renderer_new_offscreen(8, 8, Construction{});
  if (!made) std::abort();
  Renderer& r = **made;
  wakes::WakeState state;
  wakes::set_window(state, window);
  std::vector<wakes::GroundPair> ground(std::size_t{state.ground_side} * state.ground_side, {-1.0f, 0.0f});
  wakes::set_ground(state, std::move(ground), {0, 0});
  std::optional<wakes::WakeGpu> gpu;
  wakes::prepare(state, gpu, r.device, r.queue);
  state.active = true;
  for (int k = 0; k < 16; ++k) {
    const float at = window * (0.2f + 0.04f * static_cast<float>(k));
    state.splats.push_back({.pos = {at, window - at}, .radius = 0.6f, .press = 0.05f, .vel = {1.0f, 0.0f},
                            .drag = 2.0f, .foam = 0.5f});
  }
  timing::GpuTimer* timer = r.timer ? &*r.timer : nullptr;
  double gpu_ms = 0.0;
  std::uint64_t gpu_frames = 0, last_read = 0;
  const auto take_reading = [&] {
    if (timer == nullptr) return;
    timer->begin_frame(r.device);  // reads the finished frames
    const std::optional<timing::TimingResult>& latest = timer->latest();
    if (!latest || latest->frame == last_read) return;
    last_read = latest->frame;
    for (const timing::TimingSpan& span : latest->spans) {
      if (span.name == "wakes") {
        gpu_ms += span.ms;
        ++gpu_frames;
      }
    }
  };
  for (auto _ : bench) {
    state.steps = steps;
    take_reading();
    ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("wakes bench");
    wakes::record(state, *gpu, r.queue, encoder, timer);
    if (timer != nullptr) timer->finish_frame(encoder);
    r.queue.submit({encoder.finish()});
    r.device.poll(ov_gpu::PollType::Wait);
  }
  take_reading();
  if (timer != nullptr) {
    ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("wakes bench end");
    timer->finish_frame(encoder);
    r.queue.submit({encoder.finish()});
  }
  bench.counters["gpu_ms"] = gpu_frames > 0 ? gpu_ms / static_cast<double>(gpu_frames) : -1.0;
  bench.counters["gpu_frames"] = static_cast<double>(gpu_frames);
}
// The frame waits for the GPU: the iterations are chosen by the wall clock.
BENCHMARK(BM_WakeFrame)
    ->Args({128, 4})
    ->Args({128, 1})
    ->Args({32, 4})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
