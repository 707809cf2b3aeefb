// The latency hooks and the pacer's per-frame calls on lavapipe, each beside its floor:
// - 10,000 single-batch submissions through the hooked vkQueueSubmit (each followed by the pacer's timeline
//   signal) against the same submissions through the loader's own vkQueueSubmit. Target: within 1.1 times.
// - `marker` (RenderSubmitEnd) plus `frame_done` of an own-pacing pacer against one write of a frame's times
//   into a 64-entry ring under a lock. Target: within 2 times.
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_gpu/raw.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_vendor/latency/hooks.hpp"
#include "ov_vendor/latency/pacer.hpp"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

using namespace ov_vendor::latency;

struct Gpu {
  ov_gpu::testing::Lavapipe lavapipe;
  ov_gpu::RawDevice raw;
  PFN_vkQueueSubmit plain_submit = nullptr;
};

Gpu& gpu() {
  static Gpu* made = [] {
    auto entry = hooks::load_entry("libvulkan.so.1");
    if (!entry) std::abort();
    auto* g = new Gpu{ov_gpu::testing::Lavapipe::open(entry->get_instance_proc_addr), {}, nullptr};
    g->raw = *ov_gpu::raw_device(g->lavapipe.device);
    // The loader's own entry point, beside the hooks.
    void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_NOLOAD);
    auto gdpa = reinterpret_cast<PFN_vkGetDeviceProcAddr>(dlsym(loader, "vkGetDeviceProcAddr"));
    g->plain_submit = reinterpret_cast<PFN_vkQueueSubmit>(gdpa(g->raw.device, "vkQueueSubmit"));
    return g;
  }();
  return *made;
}

constexpr int kSubmissions = 10'000;

void submit_all(PFN_vkQueueSubmit submit, benchmark::State& state) {
  Gpu& g = gpu();
  VkSubmitInfo info{};
  info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  for (auto _ : state) {
    for (int i = 0; i < kSubmissions; ++i) {
      if (submit(g.raw.queue, 1, &info, VK_NULL_HANDLE) != VK_SUCCESS) std::abort();
    }
    state.PauseTiming();
    (void)g.raw.fns.QueueWaitIdle(g.raw.queue);
    state.ResumeTiming();
  }
}

void BM_PlainSubmissions(benchmark::State& state) { submit_all(gpu().plain_submit, state); }

void BM_HookedSubmissions(benchmark::State& state) {
  std::shared_ptr<pacer::LatencyPacer> slot;
  pacer::start(slot, {gpu().lavapipe.device, false, false}, pacer::LatencyVendor::Neither, [](std::uint64_t) {});
  submit_all(gpu().raw.fns.QueueSubmit, state);  // the layer's table holds the hook
  slot.reset();
}

void BM_LockedRingWrite(benchmark::State& state) {
  std::mutex mutex;
  std::array<pacer::FrameTimes, 64> ring{};
  std::uint64_t frame = 1;
  for (auto _ : state) {
    std::lock_guard lock(mutex);
    pacer::FrameTimes& t = ring[frame & 63];
    t = pacer::FrameTimes{frame, frame, frame, frame, frame, frame};
    ++frame;
    benchmark::DoNotOptimize(ring);
  }
}

void BM_MarkerAndFrameDone(benchmark::State& state) {
  std::shared_ptr<pacer::LatencyPacer> slot;
  pacer::start(slot, {gpu().lavapipe.device, false, false}, pacer::LatencyVendor::Neither, [](std::uint64_t) {});
  std::uint64_t frame = 1;
  for (auto _ : state) {
    slot->marker(frame, pacer::LatencyMarker::RenderSubmitEnd);
    slot->frame_done(frame);
    ++frame;
  }
  slot.reset();
}

BENCHMARK(BM_PlainSubmissions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookedSubmissions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LockedRingWrite);
BENCHMARK(BM_MarkerAndFrameDone);

}  // namespace
