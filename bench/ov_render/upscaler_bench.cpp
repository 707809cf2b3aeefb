// The steady cost of the upscaler configuration: `configure` with the vendor kind and the sizes unchanged
// (an update in place through the fake vendor's instance, no creation job), beside its floor, one send of
// the same job record through a locked channel of commands taken off again on the same thread. Target: at
// most 2 times the floor. `new_temporal` at 1280 × 720 (the targets record the GPU side is made from) is
// measured for the record.
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_render/passes/post/temporal/targets.hpp"
#include "ov_render/testing/fake_vendor.hpp"
#include "ov_render/passes/post/upscaler_config.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

using namespace ov_render;

upscaler::Request dlss_request() {
  upscaler::Request r;
  r.chosen = UpscalerKind::Dlss4;
  r.render_scale = 0.5f;
  r.dynamic_floor = 1.0f;
  r.render = {640, 360};
  r.display = {1280, 720};
  return r;
}

void BM_SteadyVendorUpscale(benchmark::State& state) {
  testing::FakeVendor fake;
  vendor::Availability offered;
  offered.bits = vendor::kDlssSuperResolution;
  fake.set_availability(offered);
  upscaler::VendorState vendor_state;
  const upscaler::Request request = dlss_request();
  const upscaler::OutputMaker maker = [](upscaler::VendorState&, vendor::PixelSize) {};
  upscaler::configure(vendor_state, fake, request, maker, true, true);
  fake.wait_idle();
  upscaler::poll(vendor_state, fake, {request.chosen, request.render, request.display});
  if (!vendor_state.instance) std::abort();
  for (auto _ : state) {
    const upscaler::Outcome out = upscaler::configure(vendor_state, fake, request, maker, true, true);
    benchmark::DoNotOptimize(out);
  }
  if (fake.counts().creations != 1) std::abort();  // every call above updated in place
}
BENCHMARK(BM_SteadyVendorUpscale);

// The floor: the same job record sent once through a locked queue of commands.
void BM_ChannelSend(benchmark::State& state) {
  std::mutex mutex;
  std::deque<vendor::Command> queue;
  const upscaler::Request request = dlss_request();
  std::uint64_t id = 0;
  for (auto _ : state) {
    vendor::JobDescription job{request.colour,  request.colour_view, request.depth,  request.velocity,
                               ov_gpu::Texture{}, ov_gpu::TextureView{}, request.render, request.display};
    {
      std::lock_guard lock(mutex);
      queue.push_back(vendor::CreateCommand{++id, vendor::kDlss4Index, std::move(job)});
    }
    std::lock_guard lock(mutex);
    benchmark::DoNotOptimize(queue.front());
    queue.pop_front();
  }
}
BENCHMARK(BM_ChannelSend);

void BM_TemporalNew1280x720(benchmark::State& state) {
  temporal::TemporalState temporal_state;
  const temporal::Config config{true, 1280, 720, 1280, 720};
  for (auto _ : state) {
    temporal::new_temporal(temporal_state, config);
    benchmark::DoNotOptimize(temporal_state.targets.data());
  }
}
BENCHMARK(BM_TemporalNew1280x720);

}  // namespace

BENCHMARK_MAIN();
