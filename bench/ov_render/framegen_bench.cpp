// The own frame generation on lavapipe at 640 × 360.
//
//   BM_FrameAndHandOver   the main thread's share of a real frame while a worker runs: taking the slot, the
//                         prepare pass recorded and submitted, and the hand-over (waiting for the worker is
//                         not timed)
//   BM_SendAndEmptyPass   its floor: a bounded send of a 64-byte message and an empty compute pass submitted
//   BM_MadeFrame          the worker's GPU work for one made frame: the flow and the made frame, submitted
//                         and waited for (the figure for the notes, no target)
//
// Target: BM_FrameAndHandOver at most 2 times BM_SendAndEmptyPass.
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/passes/post/framegen/channel.hpp"
#include "ov_render/passes/post/framegen/passes.hpp"
#include "ov_render/testing/shots/framegen.hpp"
#include "ov_render/passes/post/framegen/state.hpp"
#include "ov_render/testing/picture_surface.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

namespace {

using namespace ov_render::framegen;
using ov_gpu::testing::Lavapipe;

constexpr std::uint32_t kWidth = 640, kHeight = 360;

void BM_FrameAndHandOver(benchmark::State& state) {
  Lavapipe gpu = Lavapipe::open();
  const ShotTargets targets = shot_targets(gpu.device, kWidth, kHeight);
  ModeHost host;
  host.device = gpu.device;
  host.queue = gpu.queue;
  host.surface = std::make_shared<ov_render::testing::PictureSurface>(gpu.device, kWidth, kHeight);
  host.description = {.format = ov_gpu::TextureFormat::Rgba8UnormSrgb, .width = kWidth, .height = kHeight,
                      .present_mode = ov_gpu::PresentMode::Immediate};
  host.inputs = {.depth = targets.depth_view, .velocity = targets.velocity_view, .display = {kWidth, kHeight},
                 .render = {kWidth, kHeight}};
  Modes modes;
  set_mode(modes, host, 0);
  FramegenState& s = *modes.running;
  while (!poll_ready(s)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (auto _ : state) {
    state.PauseTiming();
    while (s.handled->load() != s.last_handed_over) std::this_thread::yield();
    state.ResumeTiming();
    take_frame(s, std::chrono::steady_clock::now());
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    frame(s, encoder, false, std::chrono::steady_clock::now(), 0, Size{kWidth, kHeight});
    gpu.queue.submit({encoder.finish()});
    hand_over(s);
  }
  modes.running.reset();
}
BENCHMARK(BM_FrameAndHandOver)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_SendAndEmptyPass(benchmark::State& state) {
  Lavapipe gpu = Lavapipe::open();
  Channel<std::array<std::byte, 64>> channel(4);
  std::thread reader([&] {
    while (channel.receive()) {
    }
  });
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    encoder.begin_compute_pass({"empty"}).end();
    gpu.queue.submit({encoder.finish()});
    channel.send({});
  }
  channel.close();
  reader.join();
  gpu.device.poll(ov_gpu::PollType::Wait);
}
BENCHMARK(BM_SendAndEmptyPass)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_MadeFrame(benchmark::State& state) {
  Lavapipe gpu = Lavapipe::open();
  const ShotTargets targets = shot_targets(gpu.device, kWidth, kHeight);
  const auto r = resources(gpu.device, gpu.queue, pipelines(gpu.device, ov_gpu::TextureFormat::Rgba8Unorm),
                           {.display_width = kWidth, .display_height = kHeight, .render_width = kWidth,
                            .render_height = kHeight, .scene_depth = targets.depth_view,
                            .velocity = targets.velocity_view});
  load_frame(gpu.device, gpu.queue, *r, targets, 2, shot_frame(kWidth, kHeight, 0, false));
  load_frame(gpu.device, gpu.queue, *r, targets, 0, shot_frame(kWidth, kHeight, 1, false));
  write_frame_uniform(gpu.queue, *r, 0, 0.5f, 0.1f, 0.7673270f, 1);
  {
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("luma");
    luma_pyramid(encoder, *r, 2);
    luma_pyramid(encoder, *r, 0);
    gpu.queue.submit({encoder.finish()});
  }
  gpu.device.poll(ov_gpu::PollType::Wait);
  for (auto _ : state) {
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("made");
    record_flow(encoder, *r, 0);
    made_frame(encoder, *r, 0, 0);
    gpu.queue.submit({encoder.finish()});
    gpu.device.poll(ov_gpu::PollType::Wait);
  }
}
BENCHMARK(BM_MadeFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
