// One frame of the wake simulation on the machine's adapter (lavapipe where there is no other), submitted
// and waited for: the forces of 16 splats, `steps` steps and the output textures, over a window of
// `window` metres that is all water 1 m deep.
//   BM_WakeFrame/128/4   the default window at the most steps a frame
//   BM_WakeFrame/32/1    the software adapter's window and step: the aim is a small share of a frame
// The machine is shared: compare with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include "ov_render/renderer.hpp"
#include "ov_render/wakes.hpp"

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
  for (auto _ : bench) {
    state.steps = steps;
    ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("wakes bench");
    wakes::record(state, *gpu, r.queue, encoder, nullptr);
    r.queue.submit({encoder.finish()});
    r.device.poll(ov_gpu::PollType::Wait);
  }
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
