// The latency hooks and the pacer's per-frame calls on lavapipe, each beside its floor:
// - 10,000 single-batch submissions through the hooked vkQueueSubmit (each followed by a batch of the hook's
//   that signals the pacer's timeline) against the same submissions through the loader's own vkQueueSubmit.
//   Target: within 1.1 times. Two forms: the GPU layer's own (a command buffer and its timeline's signal,
//   `LayerSubmissions`) and an empty batch (`Submissions`). `PlainLayerSubmissionsWithASecondBatch` hands
//   the driver the two batches the hook makes, without the hook: the hook's own cost is the hooked time over
//   it; the rest is the driver's for the second batch.
// - `marker` (RenderSubmitEnd) plus `frame_done` of an own-pacing pacer against one write of a frame's times
//   into a 64-entry ring under a lock. Target: within 2 times. Each of the two calls also wakes one of the
//   pacer's threads, which the ring write does not: `LockedRingWriteAndTwoWakes` is the write with those
//   two wakes, the floor of what the calls must do. `PacerTime` is one read of the pacer's clock, which
//   `RenderSubmitEnd` must make (its submit-end time) and own pacing's look at the prediction another.
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_gpu/raw.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_vendor/latency/hooks.hpp"
#include "ov_vendor/latency/pacer.hpp"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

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

// Submissions as the GPU layer makes them: one recorded command buffer and a signal of a timeline with the
// next value in the batch's chain (the layer's real timeline is not signalled here: its values are the
// layer's to count). With `second_batch` each is followed by a batch that signals another timeline, as the
// hook makes it: what the driver is then given, without the hook.
void submit_layer_form(PFN_vkQueueSubmit submit, benchmark::State& state, bool second_batch = false) {
  Gpu& g = gpu();
  const ov_gpu::vk::DeviceFns& fns = g.raw.fns;
  VkCommandPoolCreateInfo pool_info{};
  pool_info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  pool_info.queueFamilyIndex = g.raw.queue_family;
  VkCommandPool pool = VK_NULL_HANDLE;
  if (fns.CreateCommandPool(g.raw.device, &pool_info, nullptr, &pool) != VK_SUCCESS) std::abort();
  VkCommandBufferAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  alloc.commandPool = pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  if (fns.AllocateCommandBuffers(g.raw.device, &alloc, &commands) != VK_SUCCESS) std::abort();
  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  begin.flags = VK_COMMAND_BUFFER_USAGE_SIMULTANEOUS_USE_BIT;
  (void)fns.BeginCommandBuffer(commands, &begin);
  (void)fns.EndCommandBuffer(commands);
  VkSemaphoreTypeCreateInfo type{};
  type.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO;
  type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  VkSemaphoreCreateInfo semaphore_info{};
  semaphore_info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  semaphore_info.pNext = &type;
  std::array<VkSemaphore, 2> timelines{};
  for (VkSemaphore& t : timelines) {
    if (fns.CreateSemaphore(g.raw.device, &semaphore_info, nullptr, &t) != VK_SUCCESS) std::abort();
  }
  std::array<std::uint64_t, 2> value{};
  std::array<VkTimelineSemaphoreSubmitInfo, 2> values{};
  std::array<VkSubmitInfo, 2> infos{};
  for (std::size_t i = 0; i < 2; ++i) {
    values[i].sType = VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO;
    values[i].signalSemaphoreValueCount = 1;
    values[i].pSignalSemaphoreValues = &value[i];
    infos[i].sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    infos[i].pNext = &values[i];
    infos[i].signalSemaphoreCount = 1;
    infos[i].pSignalSemaphores = &timelines[i];
  }
  infos[0].commandBufferCount = 1;
  infos[0].pCommandBuffers = &commands;
  const std::uint32_t batches = second_batch ? 2 : 1;
  for (auto _ : state) {
    for (int i = 0; i < kSubmissions; ++i) {
      ++value[0];
      ++value[1];
      if (submit(g.raw.queue, batches, infos.data(), VK_NULL_HANDLE) != VK_SUCCESS) std::abort();
    }
    state.PauseTiming();
    (void)fns.QueueWaitIdle(g.raw.queue);
    state.ResumeTiming();
  }
  (void)fns.QueueWaitIdle(g.raw.queue);
  for (VkSemaphore t : timelines) fns.DestroySemaphore(g.raw.device, t, nullptr);
  fns.DestroyCommandPool(g.raw.device, pool, nullptr);
}

void BM_PlainLayerSubmissions(benchmark::State& state) { submit_layer_form(gpu().plain_submit, state); }

void BM_PlainLayerSubmissionsWithASecondBatch(benchmark::State& state) {
  submit_layer_form(gpu().plain_submit, state, true);
}

void BM_HookedLayerSubmissions(benchmark::State& state) {
  std::shared_ptr<pacer::LatencyPacer> slot;
  pacer::start(slot, {gpu().lavapipe.device, false, false}, pacer::LatencyVendor::Neither, [](std::uint64_t) {});
  submit_layer_form(gpu().raw.fns.QueueSubmit, state);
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

// The same ring write, then the two hand-overs the pacer's calls make: a notification of a thread asleep on a
// condition variable after each write, the thread taking the value under the lock and going back to sleep
// (as "ov-latency-gpu" does after `RenderSubmitEnd` and "ov-latency-wake" after `frame_done`).
void BM_LockedRingWriteAndTwoWakes(benchmark::State& state) {
  struct Sleeper {
    std::mutex mutex;
    std::condition_variable signal;
    std::uint64_t posted = 0;  // guarded by mutex
    std::uint64_t taken = 0;   // guarded by mutex
    bool stop = false;         // guarded by mutex
    std::thread thread;
    Sleeper() {
      thread = std::thread([this] {
        std::unique_lock lock(mutex);
        for (;;) {
          signal.wait(lock, [&] { return stop || posted != taken; });
          if (stop) return;
          taken = posted;
        }
      });
    }
    ~Sleeper() {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      signal.notify_all();
      thread.join();
    }
    void post(std::uint64_t value) {
      {
        std::lock_guard lock(mutex);
        posted = value;
      }
      signal.notify_all();
    }
  };
  Sleeper gpu_thread;
  Sleeper wake_thread;
  std::mutex mutex;
  std::array<pacer::FrameTimes, 64> ring{};
  std::uint64_t frame = 1;
  for (auto _ : state) {
    {
      std::lock_guard lock(mutex);
      ring[frame & 63] = pacer::FrameTimes{frame, frame, frame, frame, frame, frame};
      benchmark::DoNotOptimize(ring);
    }
    gpu_thread.post(frame);
    wake_thread.post(frame);
    ++frame;
  }
}

void BM_PacerTime(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(hooks::pacer_now());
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
BENCHMARK(BM_PlainLayerSubmissions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLayerSubmissionsWithASecondBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HookedLayerSubmissions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LockedRingWrite);
BENCHMARK(BM_LockedRingWriteAndTwoWakes);
BENCHMARK(BM_PacerTime);
BENCHMARK(BM_MarkerAndFrameDone);

}  // namespace
